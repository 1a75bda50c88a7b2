/*
 * Describes the machine: processor, memory, largest fixed disk, time zone and graphics card. Most
 * answers are parsed from text under /proc and /sys on each call, with sysconf as a fallback for
 * the processor count and memory size. Those paths pass through rooted, so the prefix given to
 * setSystemInfoRoot can redirect them to another directory tree; sysconf, statvfs and the time
 * zone still describe the running system. Where nothing can be found, the numeric queries return
 * 0, except the processor count, which is at least 1.
 */
#include "platform/SystemInfo.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {
std::mutex g_rootLock;
std::string g_root;

// Paths are passed with a leading '/' and g_root never ends in one, so plain joining works:
// "/tmp/t" and "/proc/cpuinfo" give "/tmp/t/proc/cpuinfo".
std::string rooted(const std::string& path) {
    std::lock_guard<std::mutex> g(g_rootLock);
    return g_root + path;
}

bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    // Copies until end of file instead of asking for the size first, since files under /proc and
    // /sys do not report their real length.
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Lines "key : value" of /proc/cpuinfo, in file order.
std::vector<std::pair<std::string, std::string>> cpuInfo() {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(rooted("/proc/cpuinfo"));
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        // Skips the blank lines that separate one processor's block from the next.
        if (colon == std::string::npos) continue;
        out.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return out;
}

bool readNumber(const std::string& path, unsigned long long& value) {
    std::string text;
    if (!readText(path, text)) return false;
    text = trim(text);
    // strtoull would accept "-1" and wrap it to a huge number, so the text must start with a
    // digit. On failure value is left unchanged.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

// Undoes the octal escapes (\040 for a blank) of a /proc/mounts field.
std::string unescapeMountField(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // An escape needs three more characters after the backslash; a shorter or non-octal
        // sequence is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size()) {
            bool octal = true;
            for (size_t k = 1; k <= 3; ++k)
                if (s[i + k] < '0' || s[i + k] > '7') octal = false;
            if (octal) {
                // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a blank. The loop's own ++i then steps
                // past the last digit.
                out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

bool isRemovableBlockDevice(const std::string& name) {
    unsigned long long v = 0;
    // A whole disk has the flag itself; a partition's folder lies inside its disk's folder.
    if (readNumber(rooted("/sys/class/block/" + name + "/removable"), v)) return v != 0;
    // The entry is a symbolic link that the kernel follows before applying "..", so sda1/.. means
    // the folder of sda and not /sys/class/block.
    if (readNumber(rooted("/sys/class/block/" + name + "/../removable"), v)) return v != 0;
    // With no flag to read, the device counts as fixed.
    return false;
}

// File systems that never live on a local disk of their own.
bool isVirtualFileSystem(const std::string& type) {
    static const char* const kTypes[] = {"tmpfs",  "ramfs", "devtmpfs", "squashfs", "iso9660", "udf",
                                         "overlay", "nfs",   "nfs4",     "cifs",     "smb3",    "fuse.sshfs"};
    for (const char* t : kTypes)
        if (type == t) return true;
    return false;
}
} // namespace

void setSystemInfoRoot(const std::string& root) {
    std::lock_guard<std::mutex> g(g_rootLock);
    // A root of "/" is reduced to an empty string, the same as no prefix at all.
    g_root = root;
    while (!g_root.empty() && g_root.back() == '/') g_root.pop_back();
}

int processorFamily() {
    for (auto& [key, value] : cpuInfo())
        if (key == "cpu family") return std::atoi(value.c_str());
    return 0;
}

int processorCount() {
    int n = 0;
    for (auto& kv : cpuInfo())
        if (kv.first == "processor") ++n;
    if (n > 0) return n;
    // Used when cpuinfo is unreadable or has no "processor" lines.
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(std::min<long>(online, INT_MAX)) : 1;
}

uint32_t processorMHz() {
    // The base (rated) clock when the frequency driver tells it, else the highest clock,
    // else what the processor reports right now.
    unsigned long long khz = 0;
    // The file is in kHz; adding 500 rounds to the nearest MHz, so 2899500 gives 2900 and 2899499
    // gives 2899.
    if (readNumber(rooted("/sys/devices/system/cpu/cpu0/cpufreq/base_frequency"), khz) && khz > 0)
        return static_cast<uint32_t>((khz + 500) / 1000);
    if (readNumber(rooted("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"), khz) && khz > 0)
        return static_cast<uint32_t>((khz + 500) / 1000);
    for (auto& [key, value] : cpuInfo()) {
        if (key == "cpu MHz") {
            double mhz = std::strtod(value.c_str(), nullptr);
            // The upper bound keeps the rounded value within uint32_t. Only the first processor's
            // clock is considered, even when it is unusable.
            if (mhz > 0 && mhz < 4.0e9) return static_cast<uint32_t>(std::lround(mhz));
            return 0;
        }
    }
    return 0;
}

uint64_t totalMemoryBytes() {
    std::ifstream in(rooted("/proc/meminfo"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemTotal:", 0) == 0) {
            // Skips the nine characters of "MemTotal:"; strtoull passes over the blanks that
            // follow. The figure is in units of 1024 bytes, so 16384 becomes 16777216.
            unsigned long long kb = std::strtoull(line.c_str() + 9, nullptr, 10);
            return static_cast<uint64_t>(kb) * 1024u;
        }
    }
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    // Both factors are widened before multiplying, because the product can exceed a 32-bit long.
    if (pages > 0 && pageSize > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    return 0;
}

uint64_t largestFixedFileSystemBytes() {
    std::ifstream in(rooted("/proc/self/mounts"));
    // A successful open clears the stream's failed state, so the loop below can read from it.
    if (!in) in.open(rooted("/proc/mounts"));
    std::string line;
    std::set<std::string> seen;
    uint64_t largest = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type)) continue;
        // Unescaped only after the line is split, since a decoded blank would otherwise break a
        // field in two.
        device = unescapeMountField(device);
        mountPoint = unescapeMountField(mountPoint);
        // Sources outside /dev, such as proc or a network share, have no local block device to
        // measure.
        if (device.rfind("/dev/", 0) != 0 || isVirtualFileSystem(type)) continue;
        // A device-mapper or by-label name leads to the kernel's own name of the device.
        std::string real = device;
        char resolved[PATH_MAX];
        std::string rootedDevice = rooted(device);
        // /dev/mapper/root may resolve to /dev/dm-0. Only the last path component is kept, which
        // also removes the root prefix. If the path cannot be resolved, the name from the mount
        // table is used.
        if (::realpath(rootedDevice.c_str(), resolved)) {
            std::string r = resolved;
            size_t slash = r.rfind('/');
            real = "/dev/" + (slash == std::string::npos ? r : r.substr(slash + 1));
        }
        std::string name = real.substr(real.rfind('/') + 1);
        if (name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("zram", 0) == 0) continue;
        if (isRemovableBlockDevice(name)) continue;
        if (!seen.insert(real).second) continue; // the same disk mounted again (bind mounts)
        struct statvfs st;
        if (::statvfs(mountPoint.c_str(), &st) != 0) continue; // counts as 0
        // f_blocks counts units of f_frsize, not f_bsize, and includes space already in use:
        // 262144 blocks of 4096 bytes are 1 GiB.
        uint64_t size = static_cast<uint64_t>(st.f_blocks) * static_cast<uint64_t>(st.f_frsize);
        largest = std::max(largest, size);
    }
    return largest;
}

bool timeZoneBiasMinutes(int32_t& bias) {
    ::tzset();
    // `timezone` is the offset of standard time in seconds west of Greenwich.
    long seconds = ::timezone;
    // Positive to the west: five hours behind Greenwich is 18000 seconds and gives 300, one hour
    // ahead gives -60.
    bias = static_cast<int32_t>(seconds / 60);
    return true;
}

std::string displayAdapterDescription(int index) {
    if (index < 0) return {};
    std::vector<int> cards;
    if (DIR* dir = ::opendir(rooted("/sys/class/drm").c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const char* n = e->d_name;
            if (std::strncmp(n, "card", 4) != 0 || !n[4]) continue;
            // The folder also lists connectors such as card0-HDMI-A-1; requiring digits up to the
            // end leaves only the cards themselves.
            bool digits = true;
            for (const char* p = n + 4; *p; ++p)
                if (!std::isdigit(static_cast<unsigned char>(*p))) digits = false;
            if (digits) cards.push_back(std::atoi(n + 4));
        }
        ::closedir(dir);
    }
    // readdir promises no order. Sorting as numbers puts card2 before card10, and index is a
    // position in this list, not the card's number: with card1 and card2 present, index 0 is
    // card1.
    std::sort(cards.begin(), cards.end());
    if (static_cast<size_t>(index) >= cards.size()) return {};
    std::string uevent;
    if (!readText(rooted("/sys/class/drm/card" + std::to_string(cards[index]) + "/device/uevent"), uevent)) return {};
    std::string driver, pciId;
    std::istringstream lines(uevent);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("DRIVER=", 0) == 0) driver = line.substr(7);
        else if (line.rfind("PCI_ID=", 0) == 0) pciId = line.substr(7);
    }
    // DRIVER=i915 with PCI_ID=8086:5917 gives "i915 (8086:5917)"; if one of them is missing, the
    // other stands alone without the blank.
    std::string text = driver;
    if (!pciId.empty()) {
        if (!text.empty()) text += ' ';
        text.append("(").append(pciId).append(")");
    }
    return text;
}

} // namespace plat
