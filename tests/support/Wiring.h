// The client's own wiring as the tests' starting point. TestMain fills every hook table
// through the composition root (AppHooks::install(), as WinMain does) and keeps a copy; before
// every test each table, and the server-message dispatch table, is put back to that copy, so
// a test starts from the production wiring and a fake it set (or a table it emptied) never
// reaches the next test.
#pragma once

namespace kvtest {

// Keeps a copy of every registered hook table and of the message handlers as they are now
// (TestMain, after the install).
void keepProductionWiring();
// Every table and the message handlers back to the kept copy.
void restoreProductionWiring();
// One table back to the kept copy (the table's global, e.g. restoreProductionWiring(uiHooks)).
void restoreProductionTable(const void* table);
template <class Table>
void restoreProductionWiring(Table& table) {
    restoreProductionTable(&table);
}

} // namespace kvtest
