// Install folders for tests. InstallFolder: a temporary install folder that the registry
// stand-in's install path points at, with FileManager restarted on it, so that every file
// the client opens by name is looked for there first; restores nothing but FileManager's
// state at the end. useInstallFolder: points the install (and optionally the CD) path at
// existing folders and restarts FileManager.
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

// `hd` and `cd` are native folders ending in '/'; an empty `cd` removes the CD path.
// The registry values are written as an installer writes them (backslashes, "ExePath"
// naming the program file).
void useInstallFolder(const std::string& hd, const std::string& cd = "");

// Stops FileManager and removes the install path from the registry stand-in, so that the
// next start-up takes the program's own folder again.
void forgetInstallFolder();

// A native path written with backslashes, as the registry values hold paths.
std::string toBackslashes(const std::string& path);

} // namespace kvtest
