#include "support/Wiring.h"

#include "core/HookTable.h"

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
void putBack(const Kept& k) { std::memcpy(k.info->table, k.bytes.data(), k.info->size); }
} // namespace

void keepProductionWiring() {
    kept().clear();
    for (const HookTableInfo& info : HookTables()) {
        const auto* bytes = static_cast<const unsigned char*>(info.table);
        kept().push_back({&info, std::vector<unsigned char>(bytes, bytes + info.size)});
    }
}

void restoreProductionWiring() {
    for (const Kept& k : kept()) putBack(k);
}

void restoreProductionTable(const void* table) {
    for (const Kept& k : kept())
        if (k.info->table == table) putBack(k);
}

} // namespace kvtest
