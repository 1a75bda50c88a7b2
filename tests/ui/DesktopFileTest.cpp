// The desktop file's records: every type read from bytes written by datagen from the
// format, written back to the same bytes, and the bad files (no header, a record cut
// short, unknown types).
#include "support/ReportLog.h"
#include "support/datagen/DesktopFiles.h"
#include "ui/Desktop.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pointer borrows the string's buffer, so callers keep the string in a named variable for as
// long as the reader uses it.
const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The records stand in type order from 0 to 16, so a record's index in the test below is also its
// type; only the last, type 200 at index 17, breaks this. Inserting a record in the middle shifts
// those indices and the expected count of 18.
kvtest::DesktopBytes everyRecord() {
    kvtest::DesktopBytes b(0x00001234);
    b.window(0, 10, 20, 1)
        .window(1, -20, 30, 1)
        .sized(2, 100, 200, 0, 300, 200)
        .container(50, 60, 0x40000010, 1)
        .sized(4, 70, 80, 1, 250, 400)
        .spellbook(-20, 5, 0, 3, 0x40000020)
        .window(6, 1, 2, 0)
        .window(7, 3, 4, 1)
        .spellIcon(5, 6, 64)
        .helpPosition(-7, 8)
        .chat(1, 2, 3, 4, 0x11223344, -5, 1, 1)
        .geometry(11, 0, 0, 10, 20, 800, 600)
        .savedWindow(12, 5, 6, 7, 8, 0, 1)
        .savedWindow(13, 9, 10, 11, 12, 1, 1)
        .savedWindow(14, 13, 14, 15, 16, 0, 0)
        .radar(400, 10, 1)
        .geometry(16, 4, 8, 30, 40, 1024, 768, 1)
        .raw(std::string(1, char(200)));
    return b;
}

TEST(DesktopFile, EveryRecordTypeReadsItsPayloadAndWritesTheSameBytes) {
    const std::string bytes = everyRecord().bytes();
    DesktopFile file;
    ASSERT_TRUE(ReadDesktopFile(bytesOf(bytes), bytes.size(), file));
    EXPECT_EQ(file.serial, 0x1234u);
    ASSERT_EQ(file.records.size(), 18u);
    const auto& r = file.records;
    EXPECT_EQ(r[1].type, DSK_STATUS);
    EXPECT_EQ(r[1].x, -20);
    EXPECT_EQ(r[1].minimized, 1);
    EXPECT_EQ(r[2].width, 300);
    EXPECT_EQ(r[2].height, 200);
    EXPECT_EQ(r[3].serial, 0x40000010u);
    EXPECT_EQ(r[3].minimized, 1);
    EXPECT_EQ(r[5].x, -20);
    EXPECT_EQ(r[5].page, 3);
    EXPECT_EQ(r[5].serial, 0x40000020u);
    EXPECT_EQ(r[8].spell, 64);
    EXPECT_EQ(r[9].x, -7);
    EXPECT_EQ(r[10].words[0], 0x11223344);
    EXPECT_EQ(r[10].words[1], -5);
    EXPECT_EQ(r[10].open, 1);
    EXPECT_EQ(r[11].screenWidth, 800);
    EXPECT_EQ(r[11].maximized, 0);
    EXPECT_EQ(r[14].type, DSK_MESSENGER);
    EXPECT_EQ(r[14].height, 16);
    EXPECT_EQ(r[15].largeRadar, 1);
    EXPECT_EQ(r[16].offsetX, 4);
    EXPECT_EQ(r[16].screenHeight, 768);
    EXPECT_EQ(r[16].maximized, 1);
    EXPECT_EQ(r[17].type, 200); // a bare type byte, skipped by the load
    // Comparing the whole output also covers the header, the fields not checked one by one above,
    // and the unknown type byte, which has to survive the round trip.
    EXPECT_EQ(WriteDesktopFile(file), bytes);
}

TEST(DesktopFile, ABadFileKeepsWhatWasWholeAndNeverReadsPastItsEnd) {
    DesktopFile file;
    const std::string header = kvtest::DesktopBytes(7).bytes();
    EXPECT_FALSE(ReadDesktopFile(bytesOf(header), 3, file)); // no header
    // Four bytes are the serial alone, which is a valid file with no records.
    EXPECT_TRUE(ReadDesktopFile(bytesOf(header), 4, file));
    EXPECT_TRUE(file.records.empty());

    const std::string bytes = kvtest::DesktopBytes(7).window(0, 1, 2, 0).sized(2, 1, 2, 0, 300, 200).bytes();
    for (size_t cut = 4; cut < bytes.size(); ++cut) {
        // A fresh log for each length keeps a report from an earlier cut from satisfying this one.
        kvtest::ReportLog log;
        // The copy holds just the cut bytes, so an overrun cannot quietly find the rest of the
        // record. The same file object is reused, so each read must replace the earlier records.
        const std::string part = bytes.substr(0, cut);
        ASSERT_TRUE(ReadDesktopFile(bytesOf(part), part.size(), file)) << cut;
        const size_t whole = cut >= 14 ? 1u : 0u; // record 0 is 10 bytes after the header
        EXPECT_EQ(file.records.size(), whole) << cut;
        // Cuts at 4 and 14 fall on record boundaries and report nothing. Cut 13 leaves 9 of record
        // 0's 10 bytes, and cut 15 leaves one byte of record 1, so both report.
        EXPECT_EQ(log.sawPart("cut short"), cut != 4 && cut != 14) << cut;
    }
}

} // namespace
