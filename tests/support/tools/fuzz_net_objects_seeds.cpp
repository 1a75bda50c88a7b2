// Writes the seeds of fuzz_net_objects into a folder: the test shard's scripts ("populate",
// "walkers", "pick-up" and the hostile cases), each as records {id selector, length, the
// bytes after the id and length field} as the target reads them.
//   fuzz_net_objects_seeds FOLDER
#include "support/RunFolder.h"
#include "support/TempDir.h"
#include "support/testshard/WorldMessages.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The target's id list, in its order.
constexpr uint8_t kIds[] = {0x1A, 0x1D, 0x23, 0x24, 0x25, 0x27, 0x28, 0x29, 0x2C, 0x2D, 0x2E, 0x2F,
                            0x39, 0x3C, 0x76, 0x77, 0x78, 0x89, 0x90, 0xA1, 0xA2, 0xA3, 0xC4};
constexpr uint8_t kVariable[] = {0x1A, 0x3C, 0x78, 0x89};

std::string records(const std::vector<kvtest::Bytes>& messages) {
    std::string out;
    for (const kvtest::Bytes& m : messages) {
        uint8_t selector = 0;
        while (selector < sizeof kIds && kIds[selector] != m[0]) ++selector;
        if (selector == sizeof kIds) continue;
        bool variable = false;
        for (uint8_t v : kVariable) variable = variable || v == m[0];
        const size_t skip = variable ? 3 : 1;
        const size_t n = m.size() > skip ? m.size() - skip : 0;
        out.push_back(char(selector));
        out.push_back(char(n >> 8));
        out.push_back(char(n));
        out.append(m.begin() + ptrdiff_t(m.size() - n), m.end());
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_net_objects_seeds FOLDER\n");
        return 2;
    }
    namespace script = kvtest::shardmsg::script;
    const std::string folder = kvtest::fromStartFolder(argv[1]) + "/";
    auto populate = script::populate(1, 100, 100);
    auto walkers = script::walkers(100, 100);
    std::vector<kvtest::Bytes> both = populate;
    both.insert(both.end(), walkers.begin(), walkers.end());
    const std::vector<std::pair<const char*, std::vector<kvtest::Bytes>>> seeds = {
        {"populate", populate},
        {"walkers", both},
        {"pickup", script::pickUpRefusals()},
        {"hostile", script::hostile(1, 100, 100)},
    };
    for (const auto& [name, messages] : seeds)
        if (!kvtest::writeFile(folder + name, records(messages))) return 1;
    return 0;
}
