// Facts about the machine the client runs on, read from the Linux kernel's /proc and /sys
// files, the file systems and the C library's time-zone data.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// Folder under which /proc and /sys are read ("" = the real ones). Lets a test lay out a
// small machine of its own; mount points listed in its proc/self/mounts are used as they are.
void setSystemInfoRoot(const std::string& root);

// The x86 "cpu family" of the first processor (3 = 386, 4 = 486, 5 and above = Pentium
// and later), 0 for a processor that reports none.
int processorFamily();
// Number of logical processors, at least 1.
int processorCount();
// Nominal clock of the first processor in MHz, 0 when the system does not say.
uint32_t processorMHz();
// Installed physical memory in bytes.
uint64_t totalMemoryBytes();
// Total size in bytes of the largest mounted file system that lives on a fixed local disk
// (not removable, not a loop device, not in memory, not on the network); 0 when none.
uint64_t largestFixedFileSystemBytes();
// The standard time-zone bias in minutes, with the sign convention of a bias: UTC = local
// time + bias, so zones west of Greenwich are positive. Reads TZ like the C library does.
bool timeZoneBiasMinutes(int32_t& bias);
// A short description of display adapter `index` (0 or 1), e.g. its kernel driver and PCI
// id; empty when there is no such adapter.
std::string displayAdapterDescription(int index);

} // namespace plat
