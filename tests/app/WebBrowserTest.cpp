// Opening web pages: which addresses are opened, and that the address reaches the browser
// as one argument, untouched by any shell.
#include "core/KVReport.h"
#include "app/WebBrowser.h"

#include "platform/Process.h"
#include "platform/Registry.h"
#include "support/FakeMachine.h"
#include "support/ReportLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using kvtest::ScopedEnv;
using kvtest::TempDir;

namespace {
// The lookup takes two steps: the first key names the file type for .html pages, and the second
// holds that type's open command.
const char* const kHtmlKey = "SOFTWARE\\Classes\\.html";
const char* const kCommandKey = "SOFTWARE\\Classes\\kvtestpage\\shell\\open\\command";

// A browser that writes each argument it was given on a line of args.txt beside itself.
std::string writeFakeBrowser(const TempDir& dir, const std::string& name) {
    std::string path = dir.write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"${0%/*}/args.txt\"\n");
    // Without the execute permission the script could not be started as a program.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

void configureBrowser(const std::string& command) {
    plat::regSetString(kHtmlKey, "", "kvtestpage");
    plat::regSetString(kCommandKey, "", command);
}

// Removes both values, because a configured command would otherwise carry over into tests that
// expect the system's opener.
void unconfigureBrowser() {
    plat::regDeleteValue(kHtmlKey, "");
    plat::regDeleteValue(kCommandKey, "");
}

// Waits for the browser to end before reading, since args.txt is complete only then. A failed
// start returns a marker without a newline, which no recorded argument list can equal.
std::string launchAndCollect(const TempDir& dir, const char* url) {
    int64_t pid = LaunchBrowser(url, "");
    if (pid < 0) return "<not started>";
    int code = -1;
    EXPECT_TRUE(plat::waitProcess(pid, &code));
    EXPECT_EQ(code, 0);
    return dir.read("args.txt");
}
} // namespace

TEST(WebBrowser, OnlyPlainHttpAndHttpsAddressesAreOpenable) {
    struct Case {
        std::string url;
        bool ok;
    } cases[] = {
        {"http://example.com", true},
        {"HTTPS://Example.com/a/b?x=1&y=2#top", true},
        {"http://user@example.com:8080/", true},
        {"http://[::1]:8080/index.html", true},
        {"https://example.com/%7Euser/", true},
        {"http://example.com/it's(ok)!$*+,;=", true}, // every sub-delimiter is an address character
        {"", false},
        {"example.com", false},
        {"ftp://example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help http://example.com", false},
        {"http://", false},
        {"http:///path", false},
        {"http://user@/", false},
        {"http://:80/", false},
        {"http://example.com/a b", false},
        {"http://example.com/\"; rm -rf ~; \"", false},
        {"http://example.com/`id`", false},
        {"http://example.com/\nsecond", false},
        {"http://example.com/\\..\\", false},
        {"http://example.com/%zz", false},
        {"http://example.com/%4", false},
        {"http://ex\xc3\xa4mple.com/", false},
        {"http://[::1/", false},
        {"http://example.com/" + std::string(MAX_WEB_ADDRESS_LENGTH - 19, 'a'), true},
        {"http://example.com/" + std::string(MAX_WEB_ADDRESS_LENGTH - 18, 'a'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOpenableWebAddress(c.url.c_str()), c.ok) << c.url;
    EXPECT_FALSE(IsOpenableWebAddress(nullptr));
}

TEST(WebBrowser, ConfiguredCommandGetsTheAddressAsOneArgument) {
    TempDir dir;
    // The space in the name makes the quotes in the command matter; without them the path would
    // fall into two words.
    std::string browser = writeFakeBrowser(dir, "my browser.sh");
    configureBrowser("\"" + browser + "\" --new-window \"%1\"");
    // The "%1" placeholder is not among the words; the launch adds the address itself as the last
    // argument.
    EXPECT_EQ(GetBrowserCommand(), (std::vector<std::string>{browser, "--new-window"}));

    EXPECT_EQ(launchAndCollect(dir, "http://example.com/a?b=1&c=2"), "--new-window\nhttp://example.com/a?b=1&c=2\n");
    // Characters a shell would act on arrive as they are and run nothing.
    EXPECT_EQ(launchAndCollect(dir, "http://example.com/$(touch${IFS}pwned);touch&pwned"),
              "<not started>"); // braces are no address characters
    // Each of these characters is allowed in an address, so the check lets them through and they
    // must reach the browser unchanged.
    EXPECT_EQ(launchAndCollect(dir, "http://example.com/$(touch+pwned);id&x='1'"),
              "--new-window\nhttp://example.com/$(touch+pwned);id&x='1'\n");
    // Looks in the browser's folder and in the current one, as a relative name could end up in
    // either.
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    unconfigureBrowser();
}

// Words after "%1" are dropped, so -x is missing from the third result, and a command without the
// placeholder is accepted too. An empty or overlong command gives no words at all.
TEST(WebBrowser, OpenCommandForms) {
    struct Case {
        std::string command;
        std::vector<std::string> words;
    } cases[] = {
        {"browser.exe \"%1\"", {"browser.exe"}},
        {"browser.exe", {"browser.exe"}},
        {"\"/opt/My Browser/run\" -private \"%1\" -x", {"/opt/My Browser/run", "-private"}},
        {"", {}},
        {std::string(300, 'b'), {}}, // longer than an open command may be
    };
    for (const Case& c : cases) {
        configureBrowser(c.command);
        EXPECT_EQ(GetBrowserCommand(), c.words) << c.command;
    }
    // A file type without an open command fails the launch.
    plat::regSetString(kHtmlKey, "", "kvtestpage");
    plat::regDeleteValue(kCommandKey, "");
    // A file type that is named but has no command does not fall back to xdg-open, so there is
    // nothing to start and the launch returns -1.
    EXPECT_TRUE(GetBrowserCommand().empty());
    EXPECT_EQ(LaunchBrowser("http://example.com/", ""), -1);
    unconfigureBrowser();
}

TEST(WebBrowser, SystemOpenerUnlessConfigured) {
    unconfigureBrowser();
    EXPECT_EQ(GetBrowserCommand(), std::vector<std::string>{"xdg-open"});
    TempDir dir;
    // The script takes the opener's name, and PATH is then reduced to its folder, so the lookup
    // finds this one and no real browser opens. The script still runs, as its interpreter is given
    // by an absolute path.
    writeFakeBrowser(dir, "xdg-open");
    ScopedEnv path("PATH", dir.path().c_str());
    EXPECT_EQ(launchAndCollect(dir, "https://example.com/"), "https://example.com/\n");
}

TEST(WebBrowser, OpenWebPageReportsAMissingBrowserButNotARefusedAddress) {
    unconfigureBrowser();
    TempDir empty;
    // With an empty folder as the whole PATH, xdg-open cannot be found.
    ScopedEnv path("PATH", empty.path().c_str());
    {
        kvtest::ReportLog capture;
        EXPECT_EQ(OpenWebPage("http://example.com/"), 0);
        EXPECT_TRUE(capture.sawPart("Web browser not found!"));
        EXPECT_FALSE(LastBrowserStartFailedOnDirectory());
    }
    {
        // A fresh capture keeps the message of the first attempt out of this check. Both failures
        // return 0, so only the report and the refusal flag tell them apart.
        kvtest::ReportLog capture;
        EXPECT_EQ(OpenWebPage("file:///etc/passwd"), 0);
        EXPECT_TRUE(LastBrowserAddressRefused());
        EXPECT_FALSE(capture.sawPart("Web browser not found!"));
    }
}

TEST(WebBrowser, BadWorkingDirectoryIsToldApart) {
    TempDir dir;
    std::string browser = writeFakeBrowser(dir, "browser.sh");
    configureBrowser(browser);
    // The browser itself exists here, so the missing folder is the only reason for the failure.
    EXPECT_EQ(LaunchBrowser("http://example.com/", dir.file("no-such-folder").c_str()), -1);
    EXPECT_TRUE(LastBrowserStartFailedOnDirectory());
    int64_t pid = LaunchBrowser("http://example.com/", dir.path().c_str());
    ASSERT_GE(pid, 0);
    EXPECT_TRUE(plat::waitProcess(pid));
    // The flag describes the latest start only: a successful launch clears what the failed one had
    // set.
    EXPECT_FALSE(LastBrowserStartFailedOnDirectory());
    unconfigureBrowser();
}
