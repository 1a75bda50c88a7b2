// The user's locale, standing in for the system's user-language setting.
#pragma once
#include <string>

namespace plat {

// The locale that names the user's language for messages: LC_ALL, else LC_MESSAGES,
// else LANG (for example "de_DE.UTF-8"); empty when none is set or it is "C" or "POSIX".
std::string userLocale();

} // namespace plat
