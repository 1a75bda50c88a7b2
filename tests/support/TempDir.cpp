/*
 * Makes a uniquely named folder under the system's temporary folder and moves whole files in and
 * out of it in binary, so bytes come back as they were given.
 */
#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kvtest {

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/kvtest-XXXXXX";
    // mkdtemp fills in the X's in place, so it needs the string's own writable buffer.
    if (!::mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    m_path = base + "/";
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    return write(name, bytes.data(), bytes.size());
}

std::string TempDir::write(const std::string& name, const void* data, size_t size) const {
    std::filesystem::path p = m_path + name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return p.string();
}

std::string TempDir::read(const std::string& name) const { return readFile(m_path + name); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool writeFile(const std::string& path, const void* data, size_t size) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // A size of 0 skips fwrite, so `data` may be null and an empty file still counts as written.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // fclose comes first so that the file is closed after a short write too; it also reports a
    // failed flush.
    return std::fclose(f) == 0 && ok;
}

bool writeFile(const std::string& path, const std::string& bytes) { return writeFile(path, bytes.data(), bytes.size()); }

} // namespace kvtest
