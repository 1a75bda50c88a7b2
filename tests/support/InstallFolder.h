// A temporary install folder for one test: the registry stand-in's install path points at
// it and FileManager is restarted on it, so that every file the client opens by name is
// looked for there first. Restores nothing but FileManager's state at the end.
#pragma once
#include "support/TempDir.h"

#include <string>

namespace kvtest {

class InstallFolder {
public:
    InstallFolder();
    ~InstallFolder();
    InstallFolder(const InstallFolder&) = delete;
    InstallFolder& operator=(const InstallFolder&) = delete;

    // Path ending in '/'.
    const std::string& path() const { return m_dir.path(); }
    std::string file(const std::string& name) const { return m_dir.file(name); }
    std::string write(const std::string& name, const std::string& bytes) const { return m_dir.write(name, bytes); }
    std::string read(const std::string& name) const { return m_dir.read(name); }
    bool exists(const std::string& name) const;

private:
    TempDir m_dir;
};

} // namespace kvtest
