// The system survey from a controlled machine, and its copy in the registry.
#include "app/HardwareProfile.h"
#include "app/InstallKey.h"
#include "net/ClientMessages.h"
#include "net/MessageTable.h"
#include "net/PacketCodec.h"

#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "support/FakeMachine.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/statvfs.h>

using kvtest::FakeMachine;
using kvtest::ScopedEnv;

namespace {
// Gives the tests direct access to the stored values, to read their raw form or to damage one of
// them.
const std::string kProfileKey = std::string(kGameInstallKey) + "\\HWProfile";

// Computes the expected partition size from the real file system, since the test machine's disk is
// not known beforehand. It takes the total size, not the free space, and gives 0 when the folder
// cannot be read. 100 GB is 102400 MB and is capped at 65535.
uint16_t sizeInMB(const std::string& folder) {
    struct statvfs st;
    if (::statvfs(folder.c_str(), &st) != 0) return 0;
    // Widened before the multiplication, so block count times block size cannot overflow a 32-bit
    // type.
    unsigned long long mb = (static_cast<unsigned long long>(st.f_blocks) * st.f_frsize) >> 20;
    return static_cast<uint16_t>(mb > 0xFFFF ? 0xFFFF : mb);
}

// The registry keeps its values between tests, so a test that needs an empty record calls this
// first. Results are ignored because a value may already be absent. A new profile field has to be
// added to this list too.
void clearProfileRecord() {
    for (const char* name : {"processorType", "processorClock", "nProcessors", "szVideoCardDescrip1", "szVideoCardDescrip2",
                             "szModemManufacturer", "szModemDescrip", "totalRAMInMB", "largestPartitionInMB", "timeZoneBias"})
        plat::regDeleteValue(kProfileKey, name);
}
} // namespace

TEST(HardwareProfile, SurveyOfAControlledMachine) {
    FakeMachine machine;
    kvtest::TempDir disk;
    machine.setProcessors(2, 6, "800.000");
    machine.setMemTotalKB(2u * 1024 * 1024); // 2 GB
    // The flag marks a removable disk: sda is fixed, sdb is not.
    machine.addBlockDevice("sda", false, "sda1");
    machine.addBlockDevice("sdb", true, "sdb1");
    machine.addDisplayCard(0, "i915", "8086:3E92");
    // Of these three mounts just sda1 counts. It is mounted on an existing temporary folder, so
    // its size can really be read.
    machine.setMounts("/dev/sda1 " + disk.path() + " ext4 rw 0 0\n" +
                      "/dev/sdb1 /media/stick vfat rw 0 0\n"
                      "tmpfs /run tmpfs rw 0 0\n");
    // TZ offsets are what is added to local time to reach UTC: +1:30 gives a bias of 90 minutes,
    // and 90 / 60 is cut to 1 hour.
    ScopedEnv tz("TZ", "XYZ+1:30");

    HardwareProfile p;
    ASSERT_TRUE(GetHardwareProfile(p));
    EXPECT_EQ(p.processorType, 3);  // any Pentium-class processor reports 586
    EXPECT_EQ(p.processorClock, 0); // 800 MHz is above 750
    EXPECT_EQ(p.nProcessors, 2);
    EXPECT_EQ(p.totalRAMInMB, 2048);
    EXPECT_EQ(p.largestPartitionInMB, sizeInMB(disk.path()));
    EXPECT_EQ(p.timeZoneBias, 90); // west of Greenwich is positive
    EXPECT_EQ(GetTimeZoneHours(), 1);
    EXPECT_STREQ(p.szVideoCardDescrip1, "i915 (8086:3E92)");
    EXPECT_STREQ(p.szVideoCardDescrip2, ""); // no second adapter
    EXPECT_STREQ(p.szModemManufacturer, "");
    EXPECT_STREQ(p.szModemDescrip, "");
}

TEST(HardwareProfile, TimeZoneBiasFollowsTZ) {
    struct Case {
        const char* tz;
        int32_t bias;
        int hours;
    } cases[] = {
        {"ABC-1:30", -90, -1}, // east of Greenwich: negative, whole hours truncated toward zero
        {"UTC0", 0, 0},
        {"EST5EDT", 300, 5}, // the standard bias, whatever the season
        {"NZST-12NZDT", -720, -12},
    };
    // One machine serves all cases, since only TZ changes. The bias is the offset in minutes, as
    // in 5 * 60 = 300 for EST5EDT.
    FakeMachine machine;
    for (const Case& c : cases) {
        ScopedEnv tz("TZ", c.tz);
        HardwareProfile p;
        ASSERT_TRUE(GetHardwareProfile(p)) << c.tz;
        EXPECT_EQ(p.timeZoneBias, c.bias) << c.tz;
        EXPECT_EQ(GetTimeZoneHours(), c.hours) << c.tz;
    }
}

// Family 3 gives type 1, family 4 type 2, families 5 and 6 type 3, and an unknown family type 4.
TEST(HardwareProfile, ProcessorTypeAndClock) {
    struct Case {
        int family;
        const char* cpuinfoMHz;
        // Zero means that the machine offers no such rate. In the rows with 2400 MHz the current
        // clock would be over the limit and give 0, so the results 600 and 700 show that the base
        // or maximum rate was used, converted from kHz to MHz.
        unsigned baseKHz, maxKHz;
        uint8_t type;
        uint16_t clock;
    } cases[] = {
        {3, "33.000", 0, 0, 1, 33},
        {4, "100.000", 0, 0, 2, 100},
        {5, "750.400", 0, 0, 3, 750},       // rounds to 750: still reported
        {6, "750.600", 0, 0, 3, 0},         // rounds to 751: above the limit
        {6, "2400.000", 600000, 0, 3, 600}, // the rated clock wins over the current one
        {6, "2400.000", 0, 700000, 3, 700},
        {0, "", 0, 0, 4, 0}, // no family and no clock at all
    };
    for (const Case& c : cases) {
        // A fresh machine for each case, so no rate of an earlier row remains.
        FakeMachine machine;
        machine.setProcessors(1, c.family, c.cpuinfoMHz);
        machine.setCpuFreq(c.baseKHz, c.maxKHz);
        HardwareProfile p;
        ASSERT_TRUE(GetHardwareProfile(p));
        EXPECT_EQ(p.processorType, c.type) << c.family << " " << c.cpuinfoMHz;
        EXPECT_EQ(p.processorClock, c.clock) << c.family << " " << c.cpuinfoMHz;
        EXPECT_EQ(p.nProcessors, 1);
    }
}

TEST(HardwareProfile, OnlyFixedLocalDisksCountAsPartitions) {
    kvtest::TempDir disk;
    // All rows but the last mount the same readable folder, so only the device and the file system
    // type decide the outcome.
    const std::string at = " " + disk.path() + " ";
    struct Case {
        std::string mounts;
        bool counted;
    } cases[] = {
        {"/dev/sda1" + at + "ext4 rw 0 0\n", true},
        {"/dev/sda" + at + "xfs rw 0 0\n", true},
        {"/dev/sdb1" + at + "vfat rw 0 0\n", false}, // removable disk
        {"/dev/loop0" + at + "ext4 ro 0 0\n", false},
        {"/dev/sr0" + at + "iso9660 ro 0 0\n", false},
        {"server:/export" + at + "nfs rw 0 0\n", false},
        {"tmpfs" + at + "tmpfs rw 0 0\n", false},
        {"/dev/sda1 /no/such/folder/at/all ext4 rw 0 0\n", false}, // size cannot be read: 0
    };
    for (const Case& c : cases) {
        FakeMachine machine;
        machine.addBlockDevice("sda", false, "sda1");
        machine.addBlockDevice("sdb", true, "sdb1");
        machine.setMounts(c.mounts);
        // Compared with 0 because the real size differs from machine to machine.
        EXPECT_EQ(plat::largestFixedFileSystemBytes() > 0, c.counted) << c.mounts;
    }
}

TEST(HardwareProfile, LargeSizesSaturateInsteadOfWrapping) {
    FakeMachine machine;
    machine.setMemTotalKB(96ull * 1024 * 1024); // 96 GB: 98304 MB does not fit in 16 bits
    HardwareProfile p;
    ASSERT_TRUE(GetHardwareProfile(p));
    // Cut to 16 bits, 98304 would become 32768, so this value shows that the size was capped.
    EXPECT_EQ(p.totalRAMInMB, 0xFFFF);
}

TEST(HardwareProfile, RegistryRecordRoundTripInNetworkOrder) {
    clearProfileRecord();
    // The second video card is never set, so the empty text of a new profile has to survive the
    // round trip as well.
    HardwareProfile p;
    p.processorType = 3;
    p.processorClock = 600;
    p.nProcessors = 4;
    std::strcpy(p.szVideoCardDescrip1, "amdgpu (1002:73BF)");
    p.totalRAMInMB = 0x1234;
    p.largestPartitionInMB = 0xFFFF;
    p.timeZoneBias = -90;
    ASSERT_TRUE(SaveHardwareProfile(p));

    // Multi-byte values are kept as the bytes of the message: high byte first.
    std::string value;
    ASSERT_TRUE(plat::regGetString(kProfileKey, "processorClock", value));
    // 600 is 0x0258; stored low byte first it would read 5802.
    EXPECT_EQ(value, "hex:0258");
    ASSERT_TRUE(plat::regGetString(kProfileKey, "timeZoneBias", value));
    // -90 in 32-bit two's complement: 0x100 - 0x5A = 0xA6, with the upper bytes all ff.
    EXPECT_EQ(value, "hex:ffffffa6");
    ASSERT_TRUE(plat::regGetString(kProfileKey, "szVideoCardDescrip1", value));
    EXPECT_EQ(value, "amdgpu (1002:73BF)");

    HardwareProfile q;
    ASSERT_TRUE(LoadHardwareProfile(q));
    EXPECT_EQ(q.processorType, 3);
    EXPECT_EQ(q.processorClock, 600);
    EXPECT_EQ(q.nProcessors, 4);
    EXPECT_STREQ(q.szVideoCardDescrip1, "amdgpu (1002:73BF)");
    EXPECT_STREQ(q.szVideoCardDescrip2, "");
    EXPECT_EQ(q.totalRAMInMB, 0x1234);
    EXPECT_EQ(q.largestPartitionInMB, 0xFFFF);
    EXPECT_EQ(q.timeZoneBias, -90);
}

TEST(HardwareProfile, PartialOrDamagedRecordDoesNotLoad) {
    HardwareProfile p;
    p.processorType = 3;
    // A number, a text and the first field: loading is all or nothing, so the loss of any one of
    // these must make it fail.
    for (const char* broken : {"timeZoneBias", "szModemDescrip", "processorType"}) {
        clearProfileRecord();
        ASSERT_TRUE(SaveHardwareProfile(p));
        // The delete has to succeed, so even the empty szModemDescrip was stored. A missing text
        // is therefore not the same as an empty one.
        ASSERT_TRUE(plat::regDeleteValue(kProfileKey, broken));
        HardwareProfile q;
        EXPECT_FALSE(LoadHardwareProfile(q)) << broken;
    }
    clearProfileRecord();
    // Saved whole again, so the wrong size is the only damage: one byte where the clock needs two.
    ASSERT_TRUE(SaveHardwareProfile(p));
    // A value of the wrong size is no stored record either.
    ASSERT_TRUE(plat::regSetString(kProfileKey, "processorClock", "hex:02"));
    HardwareProfile q;
    EXPECT_FALSE(LoadHardwareProfile(q));
    // With the values deleted there is no record at all, and loading must fail here too.
    clearProfileRecord();
    EXPECT_FALSE(LoadHardwareProfile(q));
}

TEST(HardwareProfile, SystemInfoMessageLayout) {
    HardwareProfile p;
    p.processorType = 3;
    p.processorClock = 0x0258;
    p.nProcessors = 8;
    std::strcpy(p.szVideoCardDescrip1, "i915 (8086:3E92)");
    std::strcpy(p.szVideoCardDescrip2, "nouveau");
    p.totalRAMInMB = 0x0800;
    p.largestPartitionInMB = 0xFFFF;
    p.timeZoneBias = -90;
    uint8_t m[SYSTEM_INFO_MESSAGE_LENGTH + 8];
    // The filler makes unwritten bytes visible: each zero found below was put there by the
    // builder, and the eight spare bytes show a write past the end.
    std::memset(m, 0xEE, sizeof m);
    MessageWriter w(m);
    BuildSystemInfoPacket(w, p);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(PacketGetLength(w), SYSTEM_INFO_MESSAGE_LENGTH);
    // The message table, the finished packet and the constant must agree on the length.
    EXPECT_EQ(MessageTable[0xA4].length, SYSTEM_INFO_MESSAGE_LENGTH);
    EXPECT_EQ(m[0], 0xA4);
    EXPECT_EQ(m[1], 3);
    EXPECT_EQ(m[2], 0x02);
    EXPECT_EQ(m[3], 0x58);
    EXPECT_EQ(m[4], 8);
    // The fixed fields before the texts take 1 + 1 + 2 + 1 = 5 bytes. Four texts of 32 bytes
    // follow at 5, 37, 69 and 101, so the next number starts at 133.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m + 5)), "i915 (8086:3E92)");
    EXPECT_EQ(m[5 + 31], 0); // zero-padded to 32 bytes
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m + 37)), "nouveau");
    EXPECT_EQ(m[69], 0);
    EXPECT_EQ(m[101], 0);
    // No padding on the wire: memory, partition and bias follow the texts at once.
    EXPECT_EQ(m[133], 0x08);
    EXPECT_EQ(m[134], 0x00);
    EXPECT_EQ(m[135], 0xFF);
    EXPECT_EQ(m[136], 0xFF);
    // The bias fills four bytes, 137 to 140, high byte first: -90 is ff ff ff a6.
    EXPECT_EQ(m[137], 0xFF);
    EXPECT_EQ(m[138], 0xFF);
    EXPECT_EQ(m[139], 0xFF);
    EXPECT_EQ(m[140], 0xA6);
    // The rest of the message has to be written as zeros; bytes left alone would still hold 0xEE.
    for (int i = 141; i < SYSTEM_INFO_MESSAGE_LENGTH; ++i) EXPECT_EQ(m[i], 0) << i;
    EXPECT_EQ(m[SYSTEM_INFO_MESSAGE_LENGTH], 0xEE); // nothing written behind the message
}
