// Arbitrary server-described gumps: the input is the layout text up to its first zero byte,
// then texts (big-endian UTF-16 units, each ended by a zero unit), and the last byte
// chooses the gump's position. The gump is built, redrawn, pressed, released, typed into,
// answered (the 0xB1 bytes are built and read back) and closed: nothing may be read or
// written outside what it owns, and every bound of the layout holds.
#include "core/KVReport.h"
#include "ingame/GenericGump.h"
#include "support/datagen/FontFiles.h"
#include "support/testshard/GumpMessages.h"
#include "support/ui/ControlData.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kvtest::ControlData* arts = [] {
        KVReport::setSink([](const char*, const char*) {});
        // The arts plain: the layout's pictures are gump art, which is fuzzed on its own.
        auto* d = new kvtest::ControlData([](kvtest::GumpArtWriter& w) { w.makePlain(); });
        kvtest::resetGumps();
        return d;
    }();
    static kvtest::DemoUnicodeFontsInUse fonts;
    (void)arts;
    if (size < 1) return 0;
    size_t at = 0;
    while (at < size && data[at]) ++at;
    // An exact-size copy of the layout, so that a read past its field is caught.
    std::vector<char> layout(data, data + at);
    std::vector<std::u16string> texts(1);
    for (size_t i = at + 1; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] << 8 | data[i + 1]);
        if (unit == 0) texts.emplace_back();
        else texts.back().push_back(unit);
    }
    const uint8_t last = data[size - 1];
    {
        CGumpManager::DispatchScope scope;
        auto* g = new GenericGump(last & 0x7F, last >> 1, layout.data(), layout.size(), texts, 0x1234 + last, 99);
        std::vector<uint8_t> reply;
        // Presses and releases over the gump's area, keys for an entry being edited.
        for (int32_t i = 0; i < 6 && g->IsAlive(); ++i) {
            const int32_t x = (i * 37 + last) % (g->width + 1), y = (i * 53 + last) % (g->height + 1);
            g->OnLButtonDown(x, y);
            for (int32_t key : {int32_t('a'), 8, 0xE02E, 0x263A, 9, 0xE025})
                if (g->IsAlive()) g->OnKey(key);
            if (g->IsAlive()) g->OnMouseDrag(x + 1, y + 2);
            if (g->IsAlive()) g->OnLButtonUp(x, y);
        }
        if (g->IsAlive()) {
            if (g->BuildReply(last, reply) && !kvtest::shardmsg::readGumpReply(reply).ok) std::abort();
            if (reply.size() > 0xFFFF) std::abort();
            g->CloseByServer(98, 1);
            g->CloseByServer(99, 2);
        }
        if (g->IsAlive()) g->Destroy(1);
    }
    CGumpManager::FreeClosedGumps();
    return 0;
}
