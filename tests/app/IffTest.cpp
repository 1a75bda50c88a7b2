/*
 * Checks a reader for nested FORM and CHUNK blocks against byte strings built in memory with the
 * IffWriter helpers. A test builds a string, opens an Iff over its bytes, enters blocks from the
 * outside in, reads values and leaves in reverse order, checking the cursor and depth on the way.
 * The first structural error puts a reader into a lasting failed state, so tests that provoke
 * several errors open a new reader for each. Whether such an error also ends the process is a
 * static switch on Iff, which the fixture turns off and the death test at the end leaves on.
 * ReportLog collects the message texts for comparison.
 */
#include "Iff.h"

#include "support/ReportLog.h"
#include "support/datagen/IffWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kvtest::iff;
using kvtest::ReportLog;

// Reads s[0] to s[3], so the literal needs at least four characters. The first character ends up
// in the highest byte: "FORM" gives 0x464F524D.
constexpr IffTag T(const char* s) { return makeIffTag(s[0], s[1], s[2], s[3]); }

// The pointer refers to the string's own buffer, so the string must outlive the reader and stay
// unmodified while it is in use.
const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
int32_t sizeOf(const std::string& s) { return static_cast<int32_t>(s.size()); }

// Structural errors fail the reader instead of ending the process.
class IffTest : public ::testing::Test {
protected:
    // The switch is static and outlives the test, so TearDown has to put it back to true. The
    // death test below runs without this fixture and depends on that value.
    void SetUp() override { Iff::setStructuralErrorsFatal(false); }
    void TearDown() override { Iff::setStructuralErrorsFatal(true); }
};

TEST_F(IffTest, IntegersInBothByteOrders) {
    // The explicit length 8 is needed because the data starts with a zero byte, at which a plain C
    // string would end.
    std::string data = chunk("NUMS", std::string("\x00\x00\x01\x02\x00\x00\x01\x02", 8));
    Iff iff(bytesOf(data), sizeOf(data));
    ASSERT_TRUE(iff.enterChunk(T("NUMS")));
    // The same four bytes 00 00 01 02 are read twice. Big-endian they are 1 * 256 + 2 = 258;
    // little-endian they are 0x02010000 = 33619968.
    EXPECT_EQ(iff.readInt32(true), 258);
    EXPECT_EQ(iff.readInt32(false), 33619968);
    EXPECT_TRUE(iff.atEndOfBlock());
    EXPECT_TRUE(iff.exitChunk(T("NUMS"), true));
    EXPECT_FALSE(iff.failed());
    EXPECT_EQ(T("FORM"), 0x464F524Du);
}

TEST_F(IffTest, NestingAndPadBytes) {
    // Sizes with headers: ODD_ takes 8 + 3 + 1 pad = 12 bytes, EVEN 8 + 2 = 10, and SUBF 12 for
    // its header and type plus 8 for the empty LAST. That makes 42 bytes inside LANG.
    std::string inner = chunk("ODD_", "abc") + chunk("EVEN", "de") + form("SUBF", chunk("LAST", ""));
    std::string data = form("DATA", form("LANG", inner)) + "trailing";
    Iff iff(bytesOf(data), sizeOf(data));
    EXPECT_TRUE(iff.isForm(T("DATA")));
    EXPECT_FALSE(iff.isForm(T("LANG")));
    // Tag 0 matches any type for a FORM, but isCurrentTag takes it literally and does not match.
    EXPECT_TRUE(iff.isForm(0));
    EXPECT_TRUE(iff.isCurrentTag(T("FORM")));
    EXPECT_FALSE(iff.isCurrentTag(0));
    ASSERT_TRUE(iff.enterForm(T("DATA")));
    ASSERT_TRUE(iff.enterForm(0)); // any type
    EXPECT_EQ(iff.charsLeft(), inner.size());
    // The stored FORM size counts the four-byte type as well, 42 + 4 = 46, while charsLeft starts
    // after the type.
    EXPECT_EQ(iff.getFormSize(), sizeOf(inner) + 4);
    EXPECT_EQ(iff.getDepth(), 2);

    const uint8_t* odd = iff.getCurrentData();
    ASSERT_TRUE(iff.enterChunk(T("ODD_")));
    EXPECT_EQ(iff.getChunkSize(), 3);
    EXPECT_EQ(iff.charsLeft(), 3u);
    ASSERT_TRUE(iff.exitChunk(T("ODD_"), false));
    EXPECT_EQ(iff.getCurrentData(), odd + 8 + 3 + 1); // one byte past the data: the pad
    EXPECT_EQ(iff.getCurrentTag(), T("EVEN"));
    const uint8_t* even = iff.getCurrentData();
    ASSERT_TRUE(iff.enterChunk(T("EVEN")));
    ASSERT_TRUE(iff.exitChunk(T("EVEN"), false));
    EXPECT_EQ(iff.getCurrentData(), even + 8 + 2); // exactly at its end
    ASSERT_TRUE(iff.skipBlock());                 // the nested FORM
    EXPECT_TRUE(iff.atEndOfBlock());
    EXPECT_EQ(iff.getCurrentTag(), 0u); // nothing left in the block
    ASSERT_TRUE(iff.exitForm(T("LANG")));
    EXPECT_TRUE(iff.atEndOfBlock());
    ASSERT_TRUE(iff.exitForm(T("DATA")));
    // Eight bytes of "trailing" still follow the outer FORM. With no block open there is no block
    // end to be at, so the answer is false, and the cursor stands on those bytes.
    EXPECT_FALSE(iff.atEndOfBlock()); // no open block
    EXPECT_EQ(iff.getCurrentData(), bytesOf(data) + data.size() - 8);
    EXPECT_FALSE(iff.failed());
}

TEST_F(IffTest, StringsNeedFourBytesLeftAndAreBounded) {
    // STR1 and STR2 hold exactly four bytes, the least that readString accepts. STR3 holds 14
    // bytes of string and a four-byte integer.
    std::string data = chunk("STR1", cstr("abc")) + chunk("STR2", cstr("ab") + std::string(1, 'x')) +
                       chunk("STR3", cstr("a long string") + int32le(7));
    Iff iff(bytesOf(data), sizeOf(data));
    // Six bytes leave room for five characters and the terminator, which is why the long string
    // below comes out as "a lon".
    char buf[6];
    ASSERT_TRUE(iff.enterChunk(T("STR1")));
    EXPECT_EQ(iff.readString(buf, sizeof buf), 3); // the last four bytes of the chunk
    EXPECT_STREQ(buf, "abc");
    ASSERT_TRUE(iff.exitChunk(T("STR1"), true));
    ReportLog log;
    ASSERT_TRUE(iff.enterChunk(T("STR2")));
    EXPECT_EQ(iff.readString(buf, sizeof buf), 2); // four bytes left: it reads
    EXPECT_EQ(iff.charsLeft(), 1u);
    EXPECT_FALSE(iff.exitChunk(T("STR2"), true)); // one byte unread
    EXPECT_TRUE(log.sawPart("extra data in CHUNK"));

    // The previous reader failed on STR2 and would do nothing more, so a new one skips the first
    // two chunks to reach STR3.
    Iff third(bytesOf(data), sizeOf(data));
    third.skipBlock();
    third.skipBlock();
    ASSERT_TRUE(third.enterChunk(T("STR3")));
    // The result is the full length of the string, 13, not the five characters stored. The integer
    // after it proves that the cursor passed the terminator too.
    EXPECT_EQ(third.readString(buf, sizeof buf), 13); // cut to the buffer, the cursor past it all
    EXPECT_STREQ(buf, "a lon");
    EXPECT_EQ(third.readInt32(false), 7);
    EXPECT_TRUE(third.exitChunk(T("STR3"), true));

    // Two characters and the terminator as the last three bytes: fewer than four left.
    std::string shortTail = chunk("TAIL", cstr("") + cstr("ab"));
    // TAIL holds four bytes. The empty string uses one, so "ab" and its terminator are complete
    // but only three bytes remain, and the second read fails with -1.
    Iff fourth(bytesOf(shortTail), sizeOf(shortTail));
    fourth.setFileName("t.enu");
    ASSERT_TRUE(fourth.enterChunk(T("TAIL")));
    EXPECT_EQ(fourth.readString(buf, sizeof buf), 0);
    EXPECT_EQ(fourth.readString(buf, sizeof buf), -1);
    EXPECT_TRUE(fourth.failed());
    // The tag is shown as "ab" and two question marks, where the terminator and the absent fourth
    // byte would be. The backslash between the question marks keeps the literal from forming a
    // trigraph.
    EXPECT_TRUE(log.saw(kvtest::kError, "File:t.enu, Path:/TAIL: At end of CHUNK. Not enough data ? Tag at current "
                                        "position = 'ab?\?'. void Iff::readString\n"));
}

TEST_F(IffTest, ExitChunkChecksOrSkipsUnreadData) {
    std::string data = chunk("ABCD", int32le(1) + int32le(2)) + chunk("NEXT", "");
    Iff iff(bytesOf(data), sizeOf(data));
    ASSERT_TRUE(iff.enterChunk(T("ABCD")));
    iff.readInt32(false);
    EXPECT_TRUE(iff.exitChunk(T("ABCD"), false)); // the rest is skipped
    EXPECT_EQ(iff.getCurrentTag(), T("NEXT"));

    ReportLog log;
    Iff strict(bytesOf(data), sizeOf(data));
    ASSERT_TRUE(strict.enterChunk(T("ABCD")));
    strict.readInt32(false);
    // The second integer is still unread, so the strict exit fails. Its bytes 02 00 00 00 are not
    // printable, hence the four question marks in the report.
    EXPECT_FALSE(strict.exitChunk(T("ABCD"), true));
    EXPECT_TRUE(strict.failed());
    EXPECT_TRUE(log.saw(kvtest::kError,
                        "File:, Path:/ABCD: extra data in CHUNK Tag at current position = '???\?'. bool Iff::exitChunk "
                        "(IffTag tag)\n"));
}

TEST_F(IffTest, ErrorTextNamesFilePathAndTag) {
    std::string data = form("DATA", form("LANG", chunk("TEXT", "xy")));
    ReportLog log;
    Iff iff(bytesOf(data), sizeOf(data));
    iff.setFileName("x.enu");
    ASSERT_TRUE(iff.enterForm(T("DATA")));
    ASSERT_TRUE(iff.enterForm(T("LANG")));
    // The names differ: the chunk at the cursor is TEXT. The report lists the open FORMs as the
    // path and names the tag that was found.
    EXPECT_FALSE(iff.enterChunk(T("INFO")));
    EXPECT_TRUE(log.saw(kvtest::kError, "File:x.enu, Path:/DATA/LANG: Cannot enter CHUNK 'INFO' Tag at current "
                                        "position = 'TEXT'. bool Iff::enterChunk (IffTag tag)\n"));
    // After a structural error the reader does nothing more and reports nothing more.
    size_t reports = log.reports().size();
    // TEXT is the right tag here and would be entered by a working reader. The refusal comes from
    // the earlier failure alone.
    EXPECT_FALSE(iff.enterChunk(T("TEXT")));
    EXPECT_FALSE(iff.exitForm(T("LANG")));
    EXPECT_EQ(iff.readInt32(false), 0);
    EXPECT_EQ(log.reports().size(), reports);

    log.clear();
    Iff warn(bytesOf(data), sizeOf(data));
    // The last argument false makes the report a warning and leaves the reader usable. No block is
    // open, so the path in the text is empty.
    warn.reportError("fn", "Just a warning.", false);
    EXPECT_FALSE(warn.failed());
    EXPECT_TRUE(log.saw(kvtest::kWarning, "File:, Path:: Just a warning. Tag at current position = 'FORM'. fn\n"));
}

TEST_F(IffTest, MalformedSizesEndTheRead) {
    // The what text also steers the walk below: a case with "string" in it reads a string, the
    // others read an integer. A new case must be named with that in mind.
    struct Case {
        const char* what;
        std::string data;
        const char* report;
    } cases[] = {
        {"negative chunk size", header("ABCD", -8) + std::string(8, 'x'), "Cannot enter CHUNK 'ABCD': its size"},
        {"chunk past the file", header("ABCD", 100) + "xx", "Cannot enter CHUNK 'ABCD': its size"},
        {"chunk past its FORM", form("DATA", header("ABCD", 6) + "xxxx") + chunk("PAST", "yyyy"), "its size"},
        {"FORM past the file", header("FORM", 1000) + "DATA", "': its size does not fit the enclosing block"},
        {"negative FORM size", header("FORM", -4) + "DATA", "': its size does not fit the enclosing block"},
        {"FORM too small for its type", header("FORM", 2) + "DATA", "': its size does not fit the enclosing block"},
        {"missing pad byte", form("DATA", header("ABCD", 3) + "xyz"), "the pad byte after its odd-sized data is missing"},
        {"missing pad byte at the end", header("ABCD", 3) + "xyz", "the pad byte"},
        {"unterminated string", chunk("ABCD", "abcdef"), "String not terminated inside its CHUNK."},
        {"integer past the chunk", chunk("ABCD", "ab"), "At end of CHUNK. Not enough data ?"},
        {"truncated header", std::string("ABCD\x00\x00", 6), "Cannot enter CHUNK 'ABCD'"},
    };
    // In "chunk past its FORM", ABCD claims 6 bytes with 4 left in DATA, while PAST supplies
    // enough bytes in the file, so the FORM must set the limit. In the pad cases a four-byte read
    // of three bytes would fail too; the expected pad report shows that the pad is checked on
    // entry.
    for (auto& c : cases) {
        ReportLog log;
        Iff iff(bytesOf(c.data), sizeOf(c.data));
        // Walk the file the way a loader does: enter what is there, read, leave.
        for (int guard = 0; guard < 100 && !iff.failed(); ++guard) {
            // FORM has to be tested first, since its tag is not 0 either and would otherwise be
            // entered as a chunk.
            if (iff.isCurrentTag(T("FORM"))) {
                iff.enterForm(0);
            } else if (iff.getCurrentTag() != 0) {
                IffTag tag = iff.getCurrentTag();
                if (!iff.enterChunk(tag)) break;
                char buf[16];
                if (std::string(c.what).find("string") != std::string::npos) iff.readString(buf, sizeof buf);
                else iff.readInt32(false);
                // If the read failed, this call must stay silent, because exactly one error is
                // expected below.
                iff.exitChunk(tag, false);
            } else if (iff.getDepth() > 0) {
                iff.exitForm(0);
            } else {
                break;
            }
        }
        EXPECT_TRUE(iff.failed()) << c.what;
        EXPECT_TRUE(log.sawPart(c.report)) << c.what;
        EXPECT_EQ(log.count(kvtest::kError), 1) << c.what;
    }
}

TEST_F(IffTest, BlockOperationsWithoutOpenBlocks) {
    std::string data = chunk("ABCD", "");
    struct Case {
        const char* report;
        // The lambdas capture nothing and so convert to plain function pointers. Each returns
        // false on failure; charsLeft gives 0, which the comparison turns into false.
        bool (*op)(Iff&);
    } cases[] = {
        {"depth <= 0. Cannot exit CHUNK 'ABCD' ", [](Iff& i) { return i.exitChunk(T("ABCD"), false); }},
        {"depth <= 0. Cannot exit CHUNK ", [](Iff& i) { return i.exitChunk(0, false); }},
        {"depth <= 0. Cannot exit FORM 'DATA' ", [](Iff& i) { return i.exitForm(T("DATA")); }},
        {"depth <= 0 Tag", [](Iff& i) { return i.charsLeft() != 0; }},
        {"Cannot enter CHUNK '???\?'", [](Iff& i) { return i.enterChunk(0); }},
        {"Cannot enter FORM 'ABCD'", [](Iff& i) { return i.enterForm(T("ABCD")); }},
    };
    for (auto& c : cases) {
        ReportLog log;
        // A new reader per case is needed, as the failure of one operation would silence the next.
        Iff iff(bytesOf(data), sizeOf(data));
        EXPECT_FALSE(c.op(iff)) << c.report;
        EXPECT_TRUE(iff.failed()) << c.report;
        EXPECT_TRUE(log.sawPart(c.report)) << c.report;
    }
}

TEST_F(IffTest, DeepNestingGrowsTheStack) {
    std::string data = chunk("LEAF", int32le(5));
    // Wraps from the inside out, 12 more bytes per level, so the reader must keep 200 FORMs and
    // the LEAF chunk open at once.
    for (int i = 0; i < 200; ++i) data = form("NEST", data);
    Iff iff(bytesOf(data), sizeOf(data));
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(iff.enterForm(T("NEST")));
    ASSERT_TRUE(iff.enterChunk(T("LEAF")));
    EXPECT_EQ(iff.readInt32(false), 5);
    ASSERT_TRUE(iff.exitChunk(T("LEAF"), true));
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(iff.exitForm(T("NEST")));
    EXPECT_EQ(iff.getDepth(), 0);
}

TEST(IffDeathTest, StructuralErrorsEndTheProcessByDefault) {
    // In this style the child process runs the test binary again instead of going on from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string data = chunk("TEXT", "");
    EXPECT_EXIT(
        {
            Iff iff(bytesOf(data), sizeOf(data));
            iff.setFileName("x.enu");
            iff.enterChunk(T("INFO"));
        },
        ::testing::ExitedWithCode(1), "File:x.enu, Path:: Cannot enter CHUNK 'INFO' Tag at current position = 'TEXT'");
}

} // namespace
