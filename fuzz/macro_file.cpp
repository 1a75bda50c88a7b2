// keynames.txt and macros.txt as the macros read them: the bytes before the first zero
// byte are the key-name file, the rest the macro file. The macros read are written and read
// again, and the second writing must give the first one's bytes.
#include "ui/Macros.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\0');
    CApp::SetKeyNames(bytes.substr(0, split));
    const std::string macros = split == std::string::npos ? std::string() : bytes.substr(split + 1);
    CApp::Macro* list = CApp::ParseMacroText(macros);
    const std::string once = CApp::FormatMacroText(list);
    CApp::Macro* again = CApp::ParseMacroText(once);
    const std::string twice = CApp::FormatMacroText(again);
    CApp::FreeMacroList(list);
    CApp::FreeMacroList(again);
    CApp::ClearKeyNames();
    if (once != twice) __builtin_trap();
    return 0;
}
