// A cursor over an IFF file loaded whole into memory: nested FORM blocks and data chunks
// with four-character tags and big-endian sizes. Loaders enter and leave blocks by tag,
// read values and skip what they do not know.
//
// Every size is checked against the enclosing block and the file: a block that does not
// fit, a negative size, a missing pad byte after an odd-sized chunk, a read past the end
// of a block and an unterminated string are structural errors. Structural errors are
// reported with the file name, the path of open blocks and the tag at the cursor, and end
// the process (the default) or, with setStructuralErrorsFatal(false), are reported as
// errors and leave the reader failed: every later operation then does nothing and returns
// false or 0, and the loader gives up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A four-character tag, first character in the most significant byte.
using IffTag = uint32_t;

constexpr IffTag makeIffTag(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

constexpr IffTag TAG_FORM = makeIffTag('F', 'O', 'R', 'M');

struct IffBlock {
    int64_t start = 0; // offset of the block's tag in the data
    int32_t size = 0;  // from the block's header
    char tag[8] = {};  // four characters and four zero bytes
};

class Iff {
public:
    // The data are not owned and must outlive the reader.
    Iff(const uint8_t* data, int32_t size);
    ~Iff();
    Iff(const Iff&) = delete;
    Iff& operator=(const Iff&) = delete;

    // Kept for reports only.
    void setFileName(const char* name);

    // The four bytes at the cursor, or 0 when fewer than four are left in the block.
    IffTag getCurrentTag() const;
    const uint8_t* getCurrentData() const;
    // Whether the block at the cursor is a FORM (of the type tag, unless tag is 0).
    bool isForm(IffTag tag);
    bool isCurrentTag(IffTag tag);

    bool enterForm(IffTag tag);
    bool enterChunk(IffTag tag);
    // With check set, unread data left in the chunk is an error. The tag only names the
    // chunk in reports.
    bool exitChunk(IffTag tag, bool check);
    bool exitForm(IffTag tag);
    bool atEndOfBlock() const;
    // Bytes from the cursor to the end of the innermost block.
    uint32_t charsLeft();

    // Reads a zero-terminated string into destination (destinationSize bytes, always
    // terminated, cut to fit) and moves past its terminator. Returns the string's length
    // in the file, or -1 on a structural error.
    int32_t readString(char* destination, size_t destinationSize);
    int32_t readInt32(bool bigEndian);
    // Skips the FORM or chunk at the cursor.
    bool skipBlock();

    // Reports "File:..., Path:/A/B: message Tag at current position = 'XXXX'." with the
    // function signature; a fatal report is a structural error.
    void reportError(const char* signature, const char* message, bool fatal);

    bool failed() const { return m_failed; }
    int32_t getDepth() const { return static_cast<int32_t>(m_stack.size()); }
    int32_t getFormSize() const { return m_formSize; }
    int32_t getChunkSize() const { return m_chunkSize; }

    // Whether structural errors end the process (the default) or fail the reader.
    static void setStructuralErrorsFatal(bool fatal);
    static bool structuralErrorsFatal();

private:
    int64_t blockEnd() const;
    int64_t left() const { return blockEnd() - m_cursor; }
    void push(int64_t start, int32_t size, const uint8_t* tag);
    void tagError(const char* signature, const char* format, IffTag tag);
    void noCurrentData();

    char* m_fileName = nullptr;
    const uint8_t* m_data = nullptr;
    int64_t m_size = 0;
    int64_t m_cursor = 0;
    int32_t m_formSize = 0;
    int32_t m_chunkSize = 0;
    std::vector<IffBlock> m_stack;
    bool m_failed = false;
};
