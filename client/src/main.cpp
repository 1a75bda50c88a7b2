// Entry point of the client program.
#include "app/InstallKey.h"
#include "app/multcli.h"
#include "platform/Registry.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The usage, printed before anything starts: no report log, no lock, no settings.
void printUsage() {
    // Held in a local so that the pointer passed to printf below stays valid for the whole call.
    const std::string registry = plat::registryFile();
    // The text takes three %s values in this order: the registry file, then the install key twice.
    // A conversion added or moved here needs the same change in the argument list.
    std::printf("Usage: kvclient [--help]\n"
                "\n"
                "Starts the Kelvarn Online client on the game files of its install folder.\n"
                "It takes no other arguments.\n"
                "\n"
                "  -h, --help   print this text and exit\n"
                "\n"
                "The registry file ('%s') names the install folder and the CD folder:\n"
                "  %s|ExePath=/path/to/your/game/folder/kvclient\n"
                "  %s|InstCDPath=/path/to/your/cd/\n"
                "Without an ExePath line the install folder is the program's own folder. In the\n"
                "install folder, login.cfg names the login server (LoginServer=host,port) and\n"
                "protocol.cfg holds the shard's protocol constants.\n"
                "\n"
                "Environment:\n"
                "  KV_REGISTRY_FILE  the registry file to use in place of the one above\n"
                "  XDG_CONFIG_HOME   holds the registry file as kvclient/registry (default ~/.config)\n"
                "  SDL_VIDEODRIVER   SDL's display driver (for example x11 or wayland)\n"
                "  SDL_AUDIODRIVER   SDL's audio driver (for example pulseaudio, pipewire or alsa)\n"
                "\n"
                "The report log, KVReport0.log, is written in the current folder.\n",
                registry.c_str(), kGameInstallKey, kGameInstallKey);
}

// Looks past argv[0] at every argument, so a help switch counts in any place. The match is exact:
// "-h" counts, "-H" does not.
bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Tested before WinMain is entered, so asking for help starts nothing of the client.
    if (asksForHelp(argc, argv)) {
        printUsage();
        return 0;
    }
    // Rebuilds one command line from the separate arguments: "a" and "b" give "a b". Without
    // arguments it is an empty string, not null.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    // The string outlives the call, and WinMain's result becomes the exit status.
    return WinMain(nullptr, nullptr, commandLine.c_str(), 1);
}
