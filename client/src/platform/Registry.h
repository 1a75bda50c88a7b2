// Stand-in for the Windows registry: a small key/value file under the user's
// configuration folder ($XDG_CONFIG_HOME/kvclient/registry, else ~/.config/...), or the
// file that KV_REGISTRY_FILE names (the demo run keeps a registry of its own that way, so
// that it never reads or changes what a real install holds).
// Lines are "Key\Path|ValueName=value". The install key (the key the program names with
// setInstallKey at start-up) has its "ExePath" default to the executable's own path when
// the file does not set it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Folder that holds the registry file and other per-user settings, ending in '/'.
std::string userConfigFolder();
// The registry file in use.
std::string registryFile();
// Runtime folder for lock files ($XDG_RUNTIME_DIR, else a per-user folder under /tmp), ending in '/'.
std::string userRuntimeFolder();

// The key under which the installed program keeps its paths; empty until it is set.
void setInstallKey(const std::string& key);
std::string installKey();

bool regGetString(const std::string& key, const std::string& value, std::string& out);
bool regSetString(const std::string& key, const std::string& value, const std::string& data);
bool regDeleteValue(const std::string& key, const std::string& value);

// Binary values, kept in the file as "hex:" and two hexadecimal digits per byte.
bool regGetBinary(const std::string& key, const std::string& value, std::vector<uint8_t>& out);
bool regSetBinary(const std::string& key, const std::string& value, const void* data, size_t size);

} // namespace plat
