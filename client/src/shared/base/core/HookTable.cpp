#include "core/HookTable.h"

#include "core/KVReport.h"

#include <mutex>
#include <set>

namespace {
// Never destroyed: defaults are called from the destructors of other statics too (a test
// fixture's windows closed at exit), after any ordinary static of this file would be gone.
std::mutex g_toldLock;
std::set<std::string>& told() {
    static auto* names = new std::set<std::string>;
    return *names;
}
std::vector<HookTableInfo>& tables() {
    static auto* list = new std::vector<HookTableInfo>;
    return *list;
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
