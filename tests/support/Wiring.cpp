#include "support/Wiring.h"

#include "core/HookTable.h"
#include "net/PacketManager.h"

#include <cstring>
#include <vector>

namespace kvtest {

namespace {
struct Kept {
    const HookTableInfo* info;
    std::vector<unsigned char> bytes;
};
std::vector<Kept>& kept() {
    static std::vector<Kept> list;
    return list;
}
// The server-message dispatch table is no hook table, but a test that empties it
// (PacketManager::ResetHandlers keeps only the network layer's own) must not take the
// handlers of the layers above from the tests after it either.
PacketHandler g_handlers[256] = {};
void putBack(const Kept& k) { std::memcpy(k.info->table, k.bytes.data(), k.info->size); }
} // namespace

void keepProductionWiring() {
    kept().clear();
    for (const HookTableInfo& info : HookTables()) {
        const auto* bytes = static_cast<const unsigned char*>(info.table);
        kept().push_back({&info, std::vector<unsigned char>(bytes, bytes + info.size)});
    }
    for (int id = 0; id < 256; ++id) g_handlers[id] = PacketManager::GetHandler(id);
}

void restoreProductionWiring() {
    for (const Kept& k : kept()) putBack(k);
    for (int id = 0; id < 256; ++id) PacketManager::SetHandler(id, g_handlers[id]);
}

void restoreProductionTable(const void* table) {
    for (const Kept& k : kept())
        if (k.info->table == table) putBack(k);
}

} // namespace kvtest
