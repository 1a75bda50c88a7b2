// Fuzzes the IFF reader and the language-file loaders (string sections and the
// language-code list) with arbitrary bytes.
#include "Iff.h"
#include "LanguageSection.h"
#include "app/LanguageManager.h"
#include "support/FuzzRun.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Walks every block the way a loader does, reading values from each chunk.
void walk(Iff& iff, int depth) {
    for (int steps = 0; steps < 4096 && !iff.failed(); ++steps) {
        if (depth > 0 && iff.atEndOfBlock()) return;
        if (iff.isForm(0)) {
            if (!iff.enterForm(0)) return;
            walk(iff, depth + 1);
            iff.exitForm(0);
            continue;
        }
        IffTag tag = iff.getCurrentTag();
        if (tag == 0 || !iff.enterChunk(tag)) return;
        char text[16];
        if (tag & 1) iff.readString(text, sizeof text);
        else iff.readInt32((tag & 2) != 0);
        iff.exitChunk(tag, (tag & 4) != 0);
    }
}

} // namespace

void kvtest::fuzzSetUp(const std::string&) { Iff::setStructuralErrorsFatal(false); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    int32_t n = static_cast<int32_t>(size);
    {
        Iff iff(data, n);
        walk(iff, 0);
    }
    {
        LanguageSection section;
        if (section.loadFromMemory("fuzz", data, n, "fuzz.enu")) {
            for (int32_t i = -1; i <= section.getCount() && i < 64; ++i) section.getStr(i, true);
            int32_t index;
            if (section.hasTimes()) section.getStrForFrame(0, index);
        }
    }
    LanguageManager::loadLanguageCodesFromMemory(data, n, "langcode.iff");
    LanguageManager::shutdown(); // frees the codes read
    return 0;
}
