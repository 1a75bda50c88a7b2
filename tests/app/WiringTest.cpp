// Nothing built is left unwired: the composition root's install (the function WinMain calls)
// run on fresh tables fills every entry of every hook table. An entry meant to do nothing in
// the client is filled, where it is wired, with a named do-nothing and a comment saying why.
#include "app/AppHooks.h"
#include "core/HookTable.h"
#include "net/NetHooks.h"
#include "support/BuildPaths.h"
#include "support/ReportLog.h"
#include "ui/UiHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
// GCC 12 under the sanitizers misreads libstdc++'s regex state moves as uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every table as it is now, put back when the scope ends.
class AllTablesScope {
public:
    AllTablesScope() {
        for (const HookTableInfo& t : HookTables()) {
            const auto* bytes = static_cast<const unsigned char*>(t.table);
            m_saved.emplace_back(bytes, bytes + t.size);
        }
    }
    ~AllTablesScope() {
        const auto& tables = HookTables();
        for (size_t i = 0; i < tables.size(); ++i) std::memcpy(tables[i].table, m_saved[i].data(), tables[i].size);
    }

private:
    std::vector<std::vector<unsigned char>> m_saved;
};

std::vector<std::string> entriesAtDefault() {
    std::vector<std::string> out;
    for (const HookTableInfo& t : HookTables())
        for (const HookEntryInfo& e : t.entries(t.table))
            if (e.atDefault) out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(Wiring, TheClientsInstallFillsEveryEntryOfFreshTables) {
    AllTablesScope keep;
    for (const HookTableInfo& t : HookTables()) t.reset(t.table);
    ASSERT_FALSE(entriesAtDefault().empty()); // fresh tables hold nothing but defaults

    AppHooks::install();

    // An entry meant to do nothing in the client is filled with a named do-nothing, so no
    // entry may still hold its default.
    for (const std::string& name : entriesAtDefault())
        ADD_FAILURE() << name << ": not wired (AppHooks::install leaves its default)";
}

// Each install alone on fresh tables: an entry filled by two installs would be a silent
// override (the later one wins and the earlier module never sees the event), so every entry
// belongs to one install, which calls each module that must see the event.
TEST(Wiring, NoTwoInstallsFillTheSameEntry) {
    AllTablesScope keep;
    size_t count = 0;
    const AppHooks::Install* installs = AppHooks::Installs(&count);
    ASSERT_GT(count, 0u);
    std::map<std::string, std::string> filledBy;
    for (size_t i = 0; i < count; ++i) {
        for (const HookTableInfo& t : HookTables()) t.reset(t.table);
        installs[i].run();
        for (const HookTableInfo& t : HookTables())
            for (const HookEntryInfo& e : t.entries(t.table)) {
                if (e.atDefault) continue;
                const auto [it, first] = filledBy.emplace(e.name, installs[i].name);
                EXPECT_TRUE(first) << e.name << " is filled by " << it->second << " and by " << installs[i].name;
            }
    }
}

TEST(Wiring, EveryTableListsEachOfItsEntriesOnce) {
    std::set<std::string> tableNames;
    for (const HookTableInfo& t : HookTables()) {
        EXPECT_TRUE(tableNames.insert(t.name).second) << t.name << " is registered twice";
        std::set<size_t> offsets;
        std::set<std::string> names;
        const std::vector<HookEntryInfo> entries = t.entries(t.table);
        for (const HookEntryInfo& e : entries) {
            EXPECT_TRUE(offsets.insert(e.offset).second) << e.name << " is listed for an entry listed already";
            EXPECT_TRUE(names.insert(e.name).second) << e.name << " is listed twice";
            EXPECT_LT(e.offset, t.size) << e.name;
        }
        // With the size check beside each struct: every entry is listed exactly once.
        EXPECT_EQ(entries.size() * sizeof(void (*)()), t.size) << t.name;
    }
}

// A table written later without the mechanism would be missed by the test above: every
// table in the sources lists its entries and is registered.
TEST(Wiring, EveryHookTableInTheSourcesIsRegistered) {
    std::set<std::string> registered;
    for (const HookTableInfo& t : HookTables()) registered.insert(t.name);
    const std::regex tableStruct(R"(^struct (\w*Hooks) \{)");
    const std::regex notWired(R"re(HookNotWired\("([\w:]+)::\w+"\))re");
    int headers = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(KV_SOURCE_DIR) + "/client/src/shared/base")) {
        if (entry.path().extension() != ".h" || entry.path().filename() == "HookTable.h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        std::string line;
        std::istringstream lines(s);
        while (std::getline(lines, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, tableStruct)) continue;
            ++headers;
            EXPECT_NE(s.find("static_assert(HookTableListsEveryEntry<" + m[1].str() + ">());"), std::string::npos)
                << entry.path() << ": " << m[1] << " does not list its entries";
        }
        for (auto it = std::sregex_iterator(s.begin(), s.end(), notWired); it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(registered.count((*it)[1].str()))
                << entry.path() << ": " << (*it)[1] << " is not defined with KV_HOOK_TABLE";
    }
    EXPECT_GT(headers, 0);
}

TEST(Wiring, AnUnfilledEntrySaysOnceThatItIsNotWiredAndAnswersItsDefault) {
    const NetHooks savedNet = netHooks;
    const UiHooks savedUi = uiHooks;
    netHooks = {};
    uiHooks = {};
    ForgetHookNotWiredReports();
    kvtest::ReportLog log;

    EXPECT_FALSE(netHooks.waitingGumpShown());
    EXPECT_FALSE(netHooks.waitingGumpShown());
    netHooks.openConnectionLostGump();
    EXPECT_EQ(uiHooks.languageSectionCount("intro"), -1);
    EXPECT_EQ(uiHooks.gameView(), nullptr);

    netHooks = savedNet;
    uiHooks = savedUi;
    const std::vector<std::string> said = log.texts();
    EXPECT_EQ(std::count(said.begin(), said.end(), "NetHooks::waitingGumpShown: not wired\n"), 1);
    EXPECT_TRUE(log.saw(kvtest::kWarning, "NetHooks::openConnectionLostGump: not wired\n"));
    EXPECT_TRUE(log.saw(kvtest::kWarning, "UiHooks::languageSectionCount: not wired\n"));
    EXPECT_TRUE(log.saw(kvtest::kWarning, "UiHooks::gameView: not wired\n"));
}
