// Opening a web page in the user's browser.
//
// The browser is the system's opener, "xdg-open", unless the registry names another one the
// way the classes of a Windows registry do: the default value of "SOFTWARE\Classes\.html"
// names a file type, and the default value of "SOFTWARE\Classes\<type>\shell\open\command"
// is the command, e.g. `firefox "%1"`. The command is split into words (double quotes group
// a word) and the page address is passed as one further argument: nothing goes through a
// shell. Only well-formed http and https addresses of at most MAX_WEB_ADDRESS_LENGTH
// characters are opened.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t MAX_WEB_ADDRESS_LENGTH = 2048;

// True for an http or https address with a host, made only of the characters an address
// may hold (escapes written as '%' and two hexadecimal digits), of bounded length.
bool IsOpenableWebAddress(const char* url);
// The words of the browser command for an address (without the address): the configured
// command with its " \"%1\"" cut off, or "xdg-open". Empty when a configured command is
// unreadable, empty or too long.
std::vector<std::string> GetBrowserCommand();
// Starts the browser for the address; returns the process handle, or -1. A refused address
// and a missing browser both fail.
int64_t LaunchBrowser(const char* url, const char* workingDirectory);
// Starts the program of args[0] with the arguments; returns the process handle or -1.
int64_t StartBrowserProcess(const std::vector<std::string>& args, const char* workingDirectory);
// True when the last failed start failed because of the working directory.
bool LastBrowserStartFailedOnDirectory();
// True when the last launch refused its address.
bool LastBrowserAddressRefused();
// 1 when the browser was started; else 0, after showing "Web browser not found!" unless the
// address was refused or the working directory was at fault.
int OpenWebPage(const char* url);
