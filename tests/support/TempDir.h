// A temporary folder for one test, removed with everything in it at the end.
#pragma once
#include <cstddef>
#include <string>

namespace kvtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Path ending in '/'.
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + name; }
    // Writes a file (creating its folders); returns its full path.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string write(const std::string& name, const void* data, size_t size) const;
    std::string read(const std::string& name) const;

private:
    std::string m_path;
};

// Reads a whole file; empty when missing.
std::string readFile(const std::string& path);
// Writes a whole file, making its folders first; false when it cannot be written.
bool writeFile(const std::string& path, const void* data, size_t size);
bool writeFile(const std::string& path, const std::string& bytes);

} // namespace kvtest
