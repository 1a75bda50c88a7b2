/*
 * Walks nested blocks in a memory buffer with one cursor and a stack of open blocks. Entering a
 * block checks its header against the room left, pushes it and moves the cursor to its contents;
 * leaving it pops the entry and sets the cursor from the recorded start and size, not from what
 * was read. Strings and numbers are read only up to the end of the innermost block. The first
 * structural error either ends the process or marks the reader failed, after which entering,
 * leaving and reading do nothing.
 */
#include "Iff.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Shared by all readers in the process, so a change also affects readers that already exist.
bool g_structuralErrorsFatal = true;

// Tags are shown as text; bytes that are not printable appear as '?'.
char shown(uint8_t c) { return c >= 32 && c < 127 ? static_cast<char>(c) : '?'; }

void tagChars(IffTag tag, char out[5]) {
    for (int i = 0; i < 4; ++i) out[i] = shown(static_cast<uint8_t>(tag >> (24 - 8 * i)));
    out[4] = 0;
}
} // namespace

void Iff::setStructuralErrorsFatal(bool fatal) { g_structuralErrorsFatal = fatal; }
bool Iff::structuralErrorsFatal() { return g_structuralErrorsFatal; }

// Null data or a size of zero or less leaves m_size at 0, so left() is 0 and no tag is found.
Iff::Iff(const uint8_t* data, int32_t size) : m_data(data), m_size(data && size > 0 ? size : 0) { m_stack.reserve(64); }

Iff::~Iff() { delete[] m_fileName; }

void Iff::setFileName(const char* name) {
    delete[] m_fileName;
    m_fileName = nullptr;
    if (!name) return;
    size_t n = std::strlen(name);
    m_fileName = new char[n + 1];
    std::memcpy(m_fileName, name, n + 1);
}

// The 8 covers the tag and the size field, which a block's size does not count: a block at 12 of
// size 20 ends at 40. With no block open the end of the data is the limit.
int64_t Iff::blockEnd() const {
    if (m_stack.empty()) return m_size;
    const IffBlock& b = m_stack.back();
    return b.start + 8 + b.size;
}

IffTag Iff::getCurrentTag() const {
    if (m_failed || left() < 4) return 0;
    return bytes::get32be(m_data + m_cursor);
}

const uint8_t* Iff::getCurrentData() const { return m_data ? m_data + m_cursor : nullptr; }

void Iff::noCurrentData() {
    if (m_failed) return;
    if (g_structuralErrorsFatal) KVReport::fatal("FILE:%s, Function:Iff::isForm: no current data!\n", __FILE__);
    KVReport::error("FILE:%s, Function:Iff::isForm: no current data!\n", __FILE__);
    m_failed = true;
}

bool Iff::isForm(IffTag tag) {
    if (!m_data) {
        noCurrentData();
        return false;
    }
    // Twelve bytes are the tag, the size and the type; the type at offset 8 is what the caller's
    // tag is compared with.
    if (m_failed || left() < 12 || bytes::get32be(m_data + m_cursor) != TAG_FORM) return false;
    return tag == 0 || bytes::get32be(m_data + m_cursor + 8) == tag;
}

bool Iff::isCurrentTag(IffTag tag) {
    if (!m_data) {
        noCurrentData();
        return false;
    }
    // getCurrentTag returns 0 when there is no tag to read, so a tag of 0 must not count as a
    // match.
    return tag != 0 && getCurrentTag() == tag;
}

void Iff::push(int64_t start, int32_t size, const uint8_t* tag) {
    IffBlock b;
    b.start = start;
    b.size = size;
    std::memcpy(b.tag, tag, 4);
    m_stack.push_back(b); // the stack grows as deep as the file nests
}

// The format must consume exactly four characters, one per %c.
void Iff::tagError(const char* signature, const char* format, IffTag tag) {
    char t[5];
    tagChars(tag, t);
    char message[128];
    std::snprintf(message, sizeof message, format, t[0], t[1], t[2], t[3]);
    reportError(signature, message, true);
}

bool Iff::enterForm(IffTag tag) {
    static const char* const kSig = "bool Iff::enterForm (IffTag tag)";
    if (m_failed) return false;
    if (!isForm(tag)) {
        tagError(kSig, "Cannot enter FORM '%c%c%c%c'", tag);
        return false;
    }
    // A size with its top bit set turns negative here and is refused by the test for less than 4.
    int32_t size = static_cast<int32_t>(bytes::get32be(m_data + m_cursor + 4));
    // A FORM holds at least its type and must lie inside its parent.
    if (size < 4 || size > left() - 8) {
        tagError(kSig, "Cannot enter FORM '%c%c%c%c': its size does not fit the enclosing block", tag);
        return false;
    }
    // The stack keeps the FORM's type rather than the word FORM, so report paths show which form
    // is open. The size includes the type's 4 bytes, so blockEnd works alike for forms and chunks
    // although the cursor moves 12 here and 8 for a chunk.
    push(m_cursor, size, m_data + m_cursor + 8);
    m_formSize = size;
    m_cursor += 12;
    return true;
}

bool Iff::enterChunk(IffTag tag) {
    static const char* const kSig = "bool Iff::enterChunk (IffTag tag)";
    if (m_failed) return false;
    if (tag == 0 || getCurrentTag() != tag || left() < 8) {
        tagError(kSig, "Cannot enter CHUNK '%c%c%c%c'", tag);
        return false;
    }
    int32_t size = static_cast<int32_t>(bytes::get32be(m_data + m_cursor + 4));
    if (size < 0 || size > left() - 8) {
        tagError(kSig, "Cannot enter CHUNK '%c%c%c%c': its size does not fit the enclosing block", tag);
        return false;
    }
    // size is already at most left() - 8, so size + 1 cannot overflow.
    if ((size & 1) && size + 1 > left() - 8) {
        tagError(kSig, "Cannot enter CHUNK '%c%c%c%c': the pad byte after its odd-sized data is missing", tag);
        return false;
    }
    push(m_cursor, size, m_data + m_cursor);
    m_chunkSize = size;
    m_cursor += 8;
    return true;
}

bool Iff::exitChunk(IffTag tag, bool check) {
    static const char* const kSig = "bool Iff::exitChunk (IffTag tag)";
    if (m_failed) return false;
    if (m_stack.empty()) {
        if (tag) tagError(kSig, "depth <= 0. Cannot exit CHUNK '%c%c%c%c'", tag);
        else reportError(kSig, "depth <= 0. Cannot exit CHUNK", true);
        return false;
    }
    if (check && left() != 0) {
        reportError(kSig, "extra data in CHUNK", true);
        return false;
    }
    // Copied because pop_back destroys the entry; after the pop, blockEnd() gives the end of the
    // parent, which the next position is tested against.
    IffBlock b = m_stack.back();
    m_stack.pop_back();
    // Odd sizes are followed by a pad byte: a chunk at 12 of size 5 ends at 25 and the next block
    // starts at 26.
    int64_t next = b.start + 8 + b.size + (b.size & 1);
    if (next > blockEnd()) { // only a FORM left as a chunk can lack its pad byte here
        // Put back so that the report's path still names the block.
        m_stack.push_back(b);
        reportError(kSig, "missing pad byte at the end of the block", true);
        return false;
    }
    m_cursor = next;
    return true;
}

bool Iff::exitForm(IffTag tag) {
    static const char* const kSig = "bool Iff::exitForm (IffTag tag)";
    if (m_failed) return false;
    if (m_stack.empty()) {
        if (tag) tagError(kSig, "depth <= 0. Cannot exit FORM '%c%c%c%c'", tag);
        else reportError(kSig, "depth <= 0. Cannot exit FORM", true);
        return false;
    }
    IffBlock b = m_stack.back();
    m_stack.pop_back();
    // Goes to the declared end, so blocks left unread inside the FORM are passed over.
    m_cursor = b.start + 8 + b.size;
    return true;
}

bool Iff::atEndOfBlock() const { return !m_stack.empty() && m_cursor == blockEnd(); }

// Unlike left(), this demands an open block. It can therefore fail the reader itself, which is why
// the read methods test m_failed again after calling it.
uint32_t Iff::charsLeft() {
    if (m_failed) return 0;
    if (m_stack.empty()) {
        reportError("unsigned int Iff::charsLeft (void)", "depth <= 0", true);
        return 0;
    }
    return static_cast<uint32_t>(left());
}

int32_t Iff::readString(char* destination, size_t destinationSize) {
    static const char* const kSig = "void Iff::readString";
    if (destination && destinationSize) destination[0] = 0;
    if (m_failed) return -1;
    uint32_t avail = charsLeft();
    if (m_failed) return -1;
    if (avail < 4) {
        reportError(kSig, "At end of CHUNK. Not enough data ?", true);
        return -1;
    }
    ByteReader r(m_data + m_cursor, avail);
    char* out = destination;
    // One byte is kept for the terminator. With a 4-byte destination "hello" is stored as "hel", 5
    // is returned and the cursor moves 6, so a caller detects a cut by comparing the result with
    // its buffer.
    size_t room = destination && destinationSize ? destinationSize - 1 : 0;
    int32_t length = 0;
    for (;;) {
        if (!r.has(1)) {
            // Drops the part already copied; the cursor stays at the start of the string.
            if (destination && destinationSize) destination[0] = 0;
            reportError(kSig, "String not terminated inside its CHUNK.", true);
            return -1;
        }
        uint8_t c = r.u8();
        if (!c) break;
        if (static_cast<size_t>(length) < room) *out++ = static_cast<char>(c);
        ++length;
    }
    if (destination && destinationSize) *out = 0;
    m_cursor += static_cast<int64_t>(r.pos());
    return length;
}

// A result of 0 may be a stored value or an error; only failed() tells them apart.
int32_t Iff::readInt32(bool bigEndian) {
    if (m_failed) return 0;
    uint32_t avail = charsLeft();
    if (m_failed) return 0;
    if (avail < 4) {
        reportError("int Iff::readInt32", "At end of CHUNK. Not enough data ?", true);
        return 0;
    }
    ByteReader r(m_data + m_cursor, avail);
    int32_t v = bigEndian ? r.s32be() : r.s32le();
    m_cursor += 4;
    return v;
}

bool Iff::skipBlock() {
    if (m_failed) return false;
    if (isForm(0)) return enterForm(0) && exitForm(0);
    IffTag tag = getCurrentTag();
    // Unread data is expected here, so the check is off. With fewer than four bytes left the tag
    // is 0 and enterChunk reports a structural error.
    return enterChunk(tag) && exitChunk(tag, false);
}

void Iff::reportError(const char* signature, const char* message, bool fatal) {
    // Only the first structural error is reported; what follows from it stays silent.
    if (m_failed) return;
    std::string text = "File:";
    text += m_fileName ? m_fileName : "";
    text += ", Path:";
    for (const IffBlock& b : m_stack) {
        text += '/';
        for (int i = 0; i < 4; ++i) text += shown(static_cast<uint8_t>(b.tag[i]));
    }
    text += ": ";
    text += message ? message : "";
    text += " Tag at current position = '";
    // Bounded by the end of the data, not of the block, so at the end of a chunk this shows the
    // bytes that follow it.
    for (int64_t i = 0; i < 4; ++i)
        text += m_data && m_cursor + i < m_size ? shown(m_data[m_cursor + i]) : '?';
    text += "'.";
    if (text.size() > 1023) text.resize(1023);
    if (!fatal) {
        KVReport::warning("%s %s\n", text.c_str(), signature ? signature : "");
        return;
    }
    if (g_structuralErrorsFatal) KVReport::fatal("%s %s\n", text.c_str(), signature ? signature : "");
    KVReport::error("%s %s\n", text.c_str(), signature ? signature : "");
    m_failed = true;
}
