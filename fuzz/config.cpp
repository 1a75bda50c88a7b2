// Settings-file text as the configuration reader takes it: lines, keys, values and every
// key's value form.
#include "app/OptionRegistry.h"
#include "core/Settings.h"
#include "app/config.h"
#include "render/ParseColorString.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetSettingsToStartValues();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (int configFile = 0; configFile < 2; ++configFile) {
        for (const auto& line : ConfigFile::splitLines(bytes)) {
            std::string value;
            int id = FindConfigKey(ConfigFile::keyOf(line.text, &value).c_str());
            IsManagedConfigLine(line.text.c_str());
            ParseColorString(value.c_str());
            IsNumericAddress(value.c_str());
            // Search paths go to FileManager's fixed table, which ends the program when full.
            if (id == CFG_KEY_NOT_FOUND || id == CFG_FileManagerAddSearchPath || value.empty()) continue;
            ApplyConfigDirective(id, value.c_str(), configFile);
        }
    }
    ConfigOptionLines(true);
    return 0;
}
