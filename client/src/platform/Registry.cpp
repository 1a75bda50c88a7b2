/*
 * Keeps named string values in a text file and works out the per-user folders. There is no cache:
 * each get, set or delete loads the whole file into a map, and a change writes the whole map back
 * through save. The binary functions only translate to and from hexadecimal text and leave storage
 * to the string functions. g_regLock is held from load to save, so that threads cannot overwrite
 * each other's changes.
 */
#include "platform/Registry.h"
#include "platform/Files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <unistd.h>

namespace plat {

namespace {
std::recursive_mutex g_regLock;
std::string g_installKey;

std::string makeName(const std::string& key, const std::string& value) { return key + "|" + value; }

std::map<std::string, std::string> load() {
    std::map<std::string, std::string> m;
    std::ifstream in(registryFile(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Splits at the first '=', so "A|B=c=d" has the name "A|B" and the value "c=d"; a name
        // itself cannot hold '='.
        size_t eq = line.find('=');
        // A line without '=' never enters the map, so the next save drops it from the file.
        if (eq == std::string::npos) continue;
        m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
}

bool save(const std::map<std::string, std::string>& m) {
    std::string file = registryFile();
    size_t slash = file.find_last_of('/');
    if (slash != std::string::npos && slash > 0) makeDirectories(file.substr(0, slash).c_str());
    // Written beside the real file and then renamed over it, so a failed open or a detected write
    // error leaves the old registry in place. The inner block closes the stream, which flushes it,
    // before the rename.
    std::string tmp = file + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (auto& [k, v] : m) out << k << '=' << v << '\n';
        if (!out) return false;
    }
    return renameFile(tmp.c_str(), file.c_str());
}

bool sameNoCase(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }
} // namespace

std::string userConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg) base = xdg;
    else {
        // Without a usable HOME the folder is /tmp/.config/kvclient/.
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return base + "/kvclient/";
}

std::string registryFile() {
    const char* own = std::getenv("KV_REGISTRY_FILE");
    if (own && *own) return own;
    return userConfigFolder() + "registry";
}

std::string userRuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::string dir;
    if (xdg && *xdg) dir = std::string(xdg) + "/kvclient/";
    else dir = "/tmp/kvclient-" + std::to_string(::getuid()) + "/";
    makeDirectories(dir.c_str());
    return dir;
}

void setInstallKey(const std::string& key) {
    std::lock_guard<std::recursive_mutex> g(g_regLock);
    g_installKey = key;
}

std::string installKey() {
    std::lock_guard<std::recursive_mutex> g(g_regLock);
    return g_installKey;
}

bool regGetString(const std::string& key, const std::string& value, std::string& out) {
    std::lock_guard<std::recursive_mutex> g(g_regLock);
    auto m = load();
    std::string want = makeName(key, value);
    // The map orders its keys by exact spelling, so a match that ignores case has to scan the
    // entries; the first one in map order wins.
    for (auto& [k, v] : m) {
        if (sameNoCase(k, want)) {
            out = v;
            return true;
        }
    }
    // Reached only when the file has no such value, so a stored ExePath takes precedence over the
    // default.
    if (sameNoCase(value, "ExePath") && !g_installKey.empty() && sameNoCase(key, g_installKey)) {
        // The install folder defaults to the executable's own folder; the value names the
        // program file itself, as an installer writes it.
        std::string folder = executableFolder();
        for (char& c : folder)
            if (c == '/') c = '\\';
        // No separator is added here, so the folder has to end in one: "/opt/kv/" becomes
        // "\opt\kv\kvclient".
        out = folder + "kvclient";
        return true;
    }
    return false;
}

bool regSetString(const std::string& key, const std::string& value, const std::string& data) {
    // Each entry is one line of the file; a line break in the data would be read back as the start
    // of another entry.
    if (data.find('\n') != std::string::npos || data.find('\r') != std::string::npos) return false;
    std::lock_guard<std::recursive_mutex> g(g_regLock);
    auto m = load();
    std::string want = makeName(key, value);
    // Removes an entry whose name differs only in case, which m[want] would otherwise leave beside
    // the new one. The spelling of the latest call is the one kept.
    for (auto it = m.begin(); it != m.end(); ++it)
        if (sameNoCase(it->first, want)) {
            m.erase(it);
            break;
        }
    m[want] = data;
    return save(m);
}

bool regDeleteValue(const std::string& key, const std::string& value) {
    std::lock_guard<std::recursive_mutex> g(g_regLock);
    auto m = load();
    std::string want = makeName(key, value);
    for (auto it = m.begin(); it != m.end(); ++it)
        if (sameNoCase(it->first, want)) {
            m.erase(it);
            return save(m);
        }
    // Nothing matched, so the file is not rewritten.
    return false;
}

bool regGetBinary(const std::string& key, const std::string& value, std::vector<uint8_t>& out) {
    std::string text;
    if (!regGetString(key, value, text)) return false;
    // The prefix test comes first: text shorter than four characters fails it, so size() - 4
    // cannot wrap around. "hex:" alone is a valid empty value.
    if (text.compare(0, 4, "hex:") != 0 || (text.size() - 4) % 2 != 0) return false;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Decoded into a local buffer, so out keeps its old contents when a bad digit turns up.
    // "hex:0aFF" gives the bytes 10 and 255.
    std::vector<uint8_t> bytes;
    bytes.reserve((text.size() - 4) / 2);
    for (size_t i = 4; i < text.size(); i += 2) {
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    out.swap(bytes);
    return true;
}

bool regSetBinary(const std::string& key, const std::string& value, const void* data, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text = "hex:";
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        // High half first: byte 0x1f is written as "1f", the order regGetBinary expects.
        text += kDigits[p[i] >> 4];
        text += kDigits[p[i] & 15];
    }
    return regSetString(key, value, text);
}

} // namespace plat
