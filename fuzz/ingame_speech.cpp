// Unicode speech (0xAE) straight into its handler and the obscenity filter over random word
// lists and texts. The first byte gives the number of words; each word is the next byte's
// count of units; what follows is the text, filtered as 8-bit text, as UTF-16 text and, in
// the form of a 0xAE message body, shown as speech.
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/IngameHooks.h"
#include "ingame/ObscenityFilter.h"
#include "ingame/ServerSpeech.h"
#include "net/PacketCodec.h"
#include "support/datagen/FontFiles.h"
#include "ui/CGumpManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {
std::vector<char16_t> g_slots;
int32_t g_count = 0;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        KVReport::setSink([](const char*, const char*) {});
        ingameHooks.obsceneWords = [](int32_t* count, int32_t* stride) -> const char16_t* {
            *count = g_count;
            *stride = 30;
            return g_slots.data();
        };
        // Speech without a speaker in view is a system line, measured in the Unicode fonts.
        static kvtest::DemoUnicodeFontsInUse fonts;
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    size_t pos = 0;
    const int words = data[pos++] % 81;
    g_slots.assign(size_t(words) * 30 + 1, 0);
    g_count = 0;
    for (int w = 0; w < words && pos < size; ++w) {
        const size_t n = data[pos++] % 31; // may fill the slot without a terminator
        for (size_t k = 0; k < n && pos < size; ++k) g_slots[size_t(w) * 30 + k] = char16_t(data[pos++] % 0x80 + 0x20);
        ++g_count;
    }
    const uint8_t* rest = data + pos;
    const size_t restSize = size - pos;

    std::string narrow(reinterpret_cast<const char*>(rest), restSize);
    narrow = narrow.c_str();
    FilterObscenity(narrow.data());
    std::u16string wide;
    for (size_t i = 0; i + 1 < restSize; i += 2) wide.push_back(char16_t(rest[i] << 8 | rest[i + 1]));
    wide = wide.c_str();
    FilterUnicodeSpeech(wide.data());

    // The rest as a 0xAE message: id, length, then the bytes as its fields.
    std::vector<uint8_t> message(3 + restSize);
    message[0] = 0xAE;
    PacketSetHostLength(message.data(), uint16_t(message.size() > 0xFFFF ? 0xFFFF : message.size()));
    std::copy(rest, rest + restSize, message.begin() + 3);
    ObscenityFilter = restSize > 0 ? (rest[0] & 1) : 0;
    PacketManager::HandleUnicodeSpeech(message.data(), int32_t(message.size() > 0xFFFF ? 0xFFFF : message.size()));
    CGumpManager::CloseAllGumps();
    CGumpManager::FreeClosedGumps();
    return 0;
}
