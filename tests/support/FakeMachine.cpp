/*
 * Lays out the /proc and /sys files a test asks for in a temporary folder, to which the platform
 * layer is pointed from construction to destruction. The setters write files under that root,
 * while addBlockDevice also makes the links that tie a disk to its class entry. ScopedEnv is
 * independent of the folder: it swaps one environment variable and puts the old state back.
 */
#include "support/FakeMachine.h"

#include "platform/SystemInfo.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace kvtest {

FakeMachine::FakeMachine() {
    std::filesystem::create_directories(m_dir.path() + "proc/self");
    // Making a link does not make its parent folder, so addBlockDevice needs this one to exist
    // already.
    std::filesystem::create_directories(m_dir.path() + "sys/class/block");
    plat::setSystemInfoRoot(m_dir.path());
}

// The body runs before m_dir is destroyed, so the platform layer has let go of the folder by then.
FakeMachine::~FakeMachine() { plat::setSystemInfoRoot(""); }

void FakeMachine::setProcessors(int count, int family, const std::string& mhz) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "processor\t: " + std::to_string(i) + "\n";
        text += "vendor_id\t: TestVendor\n";
        if (family) text += "cpu family\t: " + std::to_string(family) + "\n";
        text += "model name\t: Test Processor\n";
        if (!mhz.empty()) text += "cpu MHz\t\t: " + mhz + "\n";
        text += "\n";
    }
    m_dir.write("proc/cpuinfo", text);
}

void FakeMachine::setCpuFreq(unsigned baseKHz, unsigned maxKHz) {
    const std::string dir = "sys/devices/system/cpu/cpu0/cpufreq/";
    // Both files go first, so that a 0 leaves nothing from an earlier call: (2000000, 3000000)
    // followed by (0, 3000000) leaves just cpuinfo_max_freq. Removing a file that is not there is
    // no error.
    std::filesystem::remove(m_dir.path() + dir + "base_frequency");
    std::filesystem::remove(m_dir.path() + dir + "cpuinfo_max_freq");
    if (baseKHz) m_dir.write(dir + "base_frequency", std::to_string(baseKHz) + "\n");
    if (maxKHz) m_dir.write(dir + "cpuinfo_max_freq", std::to_string(maxKHz) + "\n");
}

void FakeMachine::setMemTotalKB(unsigned long long kb) {
    m_dir.write("proc/meminfo", "MemTotal:       " + std::to_string(kb) + " kB\nMemFree:        1024 kB\n");
}

void FakeMachine::setMounts(const std::string& lines) { m_dir.write("proc/self/mounts", lines); }

void FakeMachine::addBlockDevice(const std::string& disk, bool removable, const std::string& partition) {
    m_dir.write("sys/block/" + disk + "/removable", removable ? "1\n" : "0\n");
    std::error_code ec;
    // The target is relative to the link's own folder: from sys/class/block, "../../block/sda"
    // leads to sys/block/sda under the fake root, not to the real /sys. The error code is ignored,
    // so adding a disk again keeps its first link.
    std::filesystem::create_directory_symlink("../../block/" + disk, m_dir.path() + "sys/class/block/" + disk, ec);
    if (!partition.empty()) {
        std::filesystem::create_directories(m_dir.path() + "sys/block/" + disk + "/" + partition);
        std::filesystem::create_directory_symlink("../../block/" + disk + "/" + partition,
                                                  m_dir.path() + "sys/class/block/" + partition, ec);
    }
}

void FakeMachine::addDisplayCard(int number, const std::string& driver, const std::string& pciId) {
    std::string card = "sys/class/drm/card" + std::to_string(number);
    m_dir.write(card + "/device/uevent", "DRIVER=" + driver + "\nPCI_CLASS=30000\nPCI_ID=" + pciId + "\n");
    m_dir.write(card + "-HDMI-A-1/status", "connected\n");
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    // The value is copied before the change, because setenv may invalidate the pointer getenv
    // gave. m_had tells a variable that was set but empty from one that was not set.
    if (const char* old = std::getenv(name)) {
        m_had = true;
        m_old = old;
    }
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
    ::tzset();
}

ScopedEnv::~ScopedEnv() {
    if (m_had) ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else ::unsetenv(m_name.c_str());
    ::tzset();
}

} // namespace kvtest
