#include "core/HookTable.h"

#include "core/KVReport.h"

#include <mutex>
#include <set>

namespace {
std::mutex g_toldLock;
std::set<std::string>& told() {
    static std::set<std::string> names;
    return names;
}
std::vector<HookTableInfo>& tables() {
    static std::vector<HookTableInfo> list;
    return list;
}
} // namespace

void HookNotWired(const char* name) {
    {
        std::lock_guard<std::mutex> lock(g_toldLock);
        if (!told().insert(name).second) return;
    }
    KVReport::warning("%s: not wired\n", name);
}

void ForgetHookNotWiredReports() {
    std::lock_guard<std::mutex> lock(g_toldLock);
    told().clear();
}

const std::vector<HookTableInfo>& HookTables() { return tables(); }

void hooktable_detail::add(const HookTableInfo& info) { tables().push_back(info); }
