// A small machine of our own for the system survey: /proc and /sys files laid out in a
// temporary folder that the platform layer reads instead of the real ones while the
// object lives.
#pragma once
#include "support/TempDir.h"

#include <string>

namespace kvtest {

class FakeMachine {
public:
    FakeMachine();
    ~FakeMachine();
    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;

    const std::string& root() const { return m_dir.path(); }
    // `count` processors of an x86 family (0 = no family line) with a "cpu MHz" line
    // (omitted when mhz is empty).
    void setProcessors(int count, int family, const std::string& mhz);
    // cpufreq files of cpu0 in kHz (0 = leave the file out).
    void setCpuFreq(unsigned baseKHz, unsigned maxKHz);
    void setMemTotalKB(unsigned long long kb);
    // Lines of proc/self/mounts, written as given.
    void setMounts(const std::string& lines);
    // A whole disk in sys/block with its removable flag, optionally with one partition
    // that sys/class/block lists as the kernel does.
    void addBlockDevice(const std::string& disk, bool removable, const std::string& partition = "");
    // A display card cardN with its driver and PCI id (and a connector entry beside it).
    void addDisplayCard(int number, const std::string& driver, const std::string& pciId);

private:
    TempDir m_dir;
};

// Sets (or with null unsets) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name, m_old;
    bool m_had = false;
};

} // namespace kvtest
