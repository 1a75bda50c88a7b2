// Keeps a copy of a hook table (RenderHooks, WorldHooks, NetHooks, IngameHooks) and puts
// it back when the scope ends, so that a test's fakes never outlive the test.
#pragma once

namespace kvtest {

template <class Table>
class HookScope {
public:
    explicit HookScope(Table& table) : m_table(table), m_saved(table) {}
    ~HookScope() { m_table = m_saved; }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    Table& m_table;
    Table m_saved;
};

} // namespace kvtest
