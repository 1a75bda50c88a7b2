/*
 * Takes the first locale variable that is set and not empty.
 */
#include "platform/Locale.h"

#include <cstdlib>
#include <cstring>

namespace plat {

std::string userLocale() {
    // The variables in the order the C library gives them precedence.
    const std::string order = "LC_ALL LC_MESSAGES LANG";
    for (size_t start = 0; start < order.size();) {
        size_t end = order.find(' ', start);
        if (end == std::string::npos) end = order.size();
        std::string var = order.substr(start, end - start);
        start = end + 1;
        const char* v = std::getenv(var.c_str());
        if (!v || !*v) continue;
        // A plain C locale ends the search: LC_ALL=C hides LANG=de_DE. The prefix test covers
        // forms such as "C.UTF-8".
        if (std::strcmp(v, "C") == 0 || std::strcmp(v, "POSIX") == 0 || std::strncmp(v, "C.", 2) == 0) return {};
        return v;
    }
    return {};
}

} // namespace plat
