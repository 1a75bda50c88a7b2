// A desktop file as the desktop load reads it: its records, and the same records written
// and read again.
#include "ui/Desktop.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DesktopFile file;
    if (!ReadDesktopFile(data, size, file)) return 0;
    const std::string once = WriteDesktopFile(file);
    DesktopFile again;
    if (!ReadDesktopFile(reinterpret_cast<const uint8_t*>(once.data()), once.size(), again)) __builtin_trap();
    if (WriteDesktopFile(again) != once || again.records.size() != file.records.size()) __builtin_trap();
    return 0;
}
