#include "platform/Locale.h"

#include <cstdlib>
#include <cstring>

namespace plat {

std::string userLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        if (std::strcmp(v, "C") == 0 || std::strcmp(v, "POSIX") == 0 || std::strncmp(v, "C.", 2) == 0) return {};
        return v;
    }
    return {};
}

} // namespace plat
