/*
 * Surveys the computer's processor, memory, disk, display adapters and time zone into a
 * HardwareProfile, and stores such a record in the registry or reads it back. Each value has its
 * own entry under kProfileKey, and saving and loading must agree on its name, size and byte order.
 * Numbers wider than a byte are stored high byte first. Only the survey updates the hours that
 * GetTimeZoneHours returns, so they are 0 until it has succeeded once.
 */
#include "app/HardwareProfile.h"

#include "app/AppServices.h"
#include "core/ByteReader.h"
#include "app/InstallKey.h"

#include "platform/Registry.h"
#include "platform/SystemInfo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
const std::string kProfileKey = std::string(kGameInstallKey) + "\\HWProfile";

int g_timeZoneHours = 0;

// Copies a description into its fixed field: printable characters only (the registry
// keeps it as a text line), at most 31 of them, zero-padded.
void setDescription(char (&field)[HW_DESCRIPTION_SIZE], const std::string& text) {
    std::memset(field, 0, sizeof field);
    size_t n = 0;
    for (char c : text) {
        // Leaves the last byte zero as the terminator; skipped characters take no room.
        if (n + 1 >= sizeof field) break;
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) field[n++] = c;
    }
}

// Rounds down to whole units of 2^20 bytes: 1.5 GB gives 1536, while 64 GB would be 65536 and
// becomes 65535.
uint16_t megabytes(uint64_t bytes) {
    // The report has 16 bits for it: larger sizes are reported as the largest value.
    return static_cast<uint16_t>(std::min<uint64_t>(bytes >> 20, 0xFFFF));
}

bool loadBinary(const char* name, void* out, size_t size) {
    std::vector<uint8_t> bytes;
    // A value of another size counts as missing and fails before the copy, so out is left
    // untouched.
    if (!plat::regGetBinary(kProfileKey, name, bytes) || bytes.size() != size) return false;
    std::memcpy(out, bytes.data(), size);
    return true;
}

bool loadText(const char* name, char (&field)[HW_DESCRIPTION_SIZE]) {
    std::string text;
    if (!plat::regGetString(kProfileKey, name, text)) return false;
    // Stored text passes the same character filter and length limit as fresh text.
    setDescription(field, text);
    return true;
}
} // namespace

bool GetHardwareProfile(HardwareProfile& profile) {
    int family = plat::processorFamily();
    // Families from 5 up share type 3; anything below 3 gets type 4.
    if (family == 3) profile.processorType = 1;
    else if (family == 4) profile.processorType = 2;
    else if (family >= 5) profile.processorType = 3;
    else profile.processorType = 4;
    uint32_t mhz = GetProcessorMHz();
    // 750 is kept and 751 becomes 0, so the cast cannot lose bits.
    profile.processorClock = mhz > 750 ? 0 : static_cast<uint16_t>(mhz);
    // Without the clamp, 256 processors would wrap to 0.
    profile.nProcessors = static_cast<uint8_t>(std::clamp(plat::processorCount(), 0, 255));

    int32_t bias = 0;
    if (!plat::timeZoneBiasMinutes(bias)) return false;
    profile.timeZoneBias = bias;
    // Minutes to whole hours: -330 gives -5.
    g_timeZoneHours = bias / 60;

    // No modem is reported.
    setDescription(profile.szModemManufacturer, "");
    setDescription(profile.szModemDescrip, "");
    setDescription(profile.szVideoCardDescrip1, plat::displayAdapterDescription(0));
    setDescription(profile.szVideoCardDescrip2, plat::displayAdapterDescription(1));

    profile.totalRAMInMB = megabytes(plat::totalMemoryBytes());
    profile.largestPartitionInMB = megabytes(plat::largestFixedFileSystemBytes());
    return true;
}

bool LoadHardwareProfile(HardwareProfile& profile) {
    uint8_t b2[2], b4[4];
    // Values collect in a local record, so a missing one leaves the caller's record unchanged.
    HardwareProfile p;
    if (!loadBinary("processorType", &p.processorType, 1)) return false;
    if (!loadBinary("processorClock", b2, 2)) return false;
    p.processorClock = bytes::get16be(b2);
    if (!loadBinary("nProcessors", &p.nProcessors, 1)) return false;
    if (!loadText("szVideoCardDescrip1", p.szVideoCardDescrip1)) return false;
    if (!loadText("szVideoCardDescrip2", p.szVideoCardDescrip2)) return false;
    if (!loadText("szModemManufacturer", p.szModemManufacturer)) return false;
    if (!loadText("szModemDescrip", p.szModemDescrip)) return false;
    if (!loadBinary("totalRAMInMB", b2, 2)) return false;
    p.totalRAMInMB = bytes::get16be(b2);
    if (!loadBinary("largestPartitionInMB", b2, 2)) return false;
    p.largestPartitionInMB = bytes::get16be(b2);
    if (!loadBinary("timeZoneBias", b4, 4)) return false;
    p.timeZoneBias = static_cast<int32_t>(bytes::get32be(b4));
    profile = p;
    return true;
}

// Stops at the first failed write; values written before it stay in the registry.
bool SaveHardwareProfile(const HardwareProfile& p) {
    uint8_t b2[2], b4[4];
    if (!plat::regSetBinary(kProfileKey, "processorType", &p.processorType, 1)) return false;
    bytes::put16be(b2, p.processorClock);
    if (!plat::regSetBinary(kProfileKey, "processorClock", b2, 2)) return false;
    if (!plat::regSetBinary(kProfileKey, "nProcessors", &p.nProcessors, 1)) return false;
    // The length is bounded by the field, so one filled to its last byte needs no terminator.
    auto text = [](const char (&field)[HW_DESCRIPTION_SIZE]) { return std::string(field, strnlen(field, sizeof field)); };
    if (!plat::regSetString(kProfileKey, "szVideoCardDescrip1", text(p.szVideoCardDescrip1))) return false;
    if (!plat::regSetString(kProfileKey, "szVideoCardDescrip2", text(p.szVideoCardDescrip2))) return false;
    if (!plat::regSetString(kProfileKey, "szModemManufacturer", text(p.szModemManufacturer))) return false;
    if (!plat::regSetString(kProfileKey, "szModemDescrip", text(p.szModemDescrip))) return false;
    bytes::put16be(b2, p.totalRAMInMB);
    if (!plat::regSetBinary(kProfileKey, "totalRAMInMB", b2, 2)) return false;
    bytes::put16be(b2, p.largestPartitionInMB);
    if (!plat::regSetBinary(kProfileKey, "largestPartitionInMB", b2, 2)) return false;
    // The sign survives the unsigned form: -60 is stored as FF FF FF C4, and the cast in
    // LoadHardwareProfile restores it.
    bytes::put32be(b4, static_cast<uint32_t>(p.timeZoneBias));
    return plat::regSetBinary(kProfileKey, "timeZoneBias", b4, 4);
}

int GetTimeZoneHours() { return g_timeZoneHours; }
