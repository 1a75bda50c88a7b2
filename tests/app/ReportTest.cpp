/*
 * Checks how the memory manager's pointer guards and the byte reader treat bad input. The memory
 * manager cases catch reports in a log of their own and compare the exact texts, or their absence.
 * The byte reader cases look at return values and the failure flag instead.
 */
#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/MemoryManager.h"
#include "support/ReportLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MemoryManager, FreeMemIgnoresNullAndFreedPattern) {
    kvtest::ReportLog c;
    MemoryManager::FreeMem(nullptr);
    MemoryManager::FreeMem(reinterpret_cast<void*>(MemoryManager::FREED_POINTER));
    EXPECT_TRUE(c.texts().empty());
}

// A null or freed pointer fails whatever the pattern; a good address then fails or passes by the
// pattern alone.
TEST(MemoryManager, ValidateRawPointerReportsEachCase) {
    kvtest::ReportLog c;
    uint32_t dummy = 0;
    EXPECT_FALSE(MemoryManager::validateRawPointer(nullptr, MemoryManager::VALID_OBJECT_BIT_PATTERN, "f.cpp", 7));
    EXPECT_TRUE(c.saw("MemoryManager::validateRawPointer: p == 0, from file 'f.cpp', line '7'\n"));
    EXPECT_FALSE(MemoryManager::validateRawPointer(reinterpret_cast<void*>(MemoryManager::FREED_POINTER),
                                                   MemoryManager::VALID_OBJECT_BIT_PATTERN, "g.cpp", 8));
    EXPECT_TRUE(c.saw("MemoryManager::validateRawPointer: p == 0xdddddddd, from file 'g.cpp', line '8'\n"));
    EXPECT_FALSE(MemoryManager::validateRawPointer(&dummy, 0, "h.cpp", 9));
    EXPECT_TRUE(MemoryManager::validateRawPointer(&dummy, MemoryManager::VALID_OBJECT_BIT_PATTERN, "h.cpp", 10));
}

TEST(ByteReader, ShortReadsFailAndYieldZero) {
    const uint8_t data[] = {0x12, 0x34, 0x56};
    ByteReader r(data, sizeof data);
    EXPECT_EQ(r.u16be(), 0x1234);
    // Only 0x56 is left, one byte short of a 16-bit value.
    EXPECT_EQ(r.u16le(), 0);
    EXPECT_TRUE(r.failed());
    // A new reader, since the first one has already failed.
    ByteReader s(data, sizeof data);
    char buf[4];
    EXPECT_FALSE(s.cString(buf, sizeof buf)); // no terminator inside the input
    EXPECT_STREQ(buf, "");
}

} // namespace
