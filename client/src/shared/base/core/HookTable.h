// What every hook table has in common (the tables themselves live with the layer that owns
// them: NetHooks, WorldHooks, UiHooks...).
//
// - Every table lists its entries by name: a static `entries(visit)` inside the struct calls
//   visit("entry", &Table::entry) once per entry, and the line
//       static_assert(HookTableListsEveryEntry<Table>());
//   after the struct fails to compile when an entry is added without being listed.
// - Every default says, the first time it is called, that nothing filled it: its body starts
//   with HookNotWired("Table::entry"), which logs "Table::entry: not wired" once through the
//   report facility, and then answers the safe do-nothing answer.
// - The global table is defined with KV_HOOK_TABLE(Table, variable), which also enters it
//   in the list of all tables (HookTables()) that the wiring test walks: after the
//   composition root has filled them, no entry may still hold its default.
#pragma once
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

// Logs "<name>: not wired" the first time it is called with that name.
void HookNotWired(const char* name);
// Tests only: every name may log once more.
void ForgetHookNotWiredReports();

// True when Table::entries lists exactly as many entries as the struct holds, each a
// function pointer.
template <class Table>
constexpr bool HookTableListsEveryEntry() {
    size_t listed = 0;
    Table::entries([&]<class Entry>(const char*, Entry Table::*) {
        static_assert(std::is_pointer_v<Entry> && std::is_function_v<std::remove_pointer_t<Entry>>,
                      "a hook entry is a function pointer");
        ++listed;
    });
    return std::is_trivially_copyable_v<Table> && listed * sizeof(void (*)()) == sizeof(Table);
}

// One entry of a registered table, as the wiring test sees it.
struct HookEntryInfo {
    std::string name; // "Table::entry"
    size_t offset;    // where the entry sits in its table
    bool atDefault;   // still holds the default of a fresh table
};

// One registered table.
struct HookTableInfo {
    const char* name;
    void* table;
    size_t size;
    // The table back to its defaults.
    void (*reset)(void* table);
    // Every listed entry of the table.
    std::vector<HookEntryInfo> (*entries)(const void* table);
};

// Every table defined with KV_HOOK_TABLE, in no particular order.
const std::vector<HookTableInfo>& HookTables();

namespace hooktable_detail {
void add(const HookTableInfo& info);

template <class Table>
struct Ops {
    static void reset(void* table) { *static_cast<Table*>(table) = Table{}; }
    static std::vector<HookEntryInfo> entries(const void* table, const char* name) {
        std::vector<HookEntryInfo> out;
        const Table& live = *static_cast<const Table*>(table);
        const Table fresh{};
        Table::entries([&](const char* entry, auto member) {
            const size_t offset = size_t(reinterpret_cast<const char*>(&(live.*member)) -
                                         reinterpret_cast<const char*>(&live));
            out.push_back({std::string(name) + "::" + entry, offset, live.*member == fresh.*member});
        });
        return out;
    }
};
} // namespace hooktable_detail

// Defines the global table `variable` of type `Table` and enters it in HookTables().
#define KV_HOOK_TABLE(Table, variable)                                                                             \
    Table variable;                                                                                                \
    static_assert(HookTableListsEveryEntry<Table>(), #Table " lists every entry");                                 \
    namespace {                                                                                                    \
    [[maybe_unused]] const bool kv_hook_table_registered_##variable = [] {                                         \
        hooktable_detail::add(HookTableInfo{#Table, &variable, sizeof(Table), hooktable_detail::Ops<Table>::reset, \
                                            [](const void* t) { return hooktable_detail::Ops<Table>::entries(t, #Table); }}); \
        return true;                                                                                               \
    }();                                                                                                           \
    }
