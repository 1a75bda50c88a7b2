// The translation server's reply stream, cut into receives at the places the input says:
// the framer must take exactly the whole replies, whatever the cuts, and never overrun.
#include "net/LanguageTranslationServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte seeds the cut lengths; the rest is the stream.
    unsigned cut = data[0] | 1u;
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;

    LanguageTranslationServer::ReplyFramer whole, pieces;
    whole.feed(stream, length);
    std::vector<LanguageTranslationServer::ReplyFramer::Reply> a, b;
    LanguageTranslationServer::ReplyFramer::Reply r;
    while (whole.next(r)) a.push_back(r);
    for (size_t at = 0; at < length;) {
        const size_t n = std::min<size_t>(length - at, 1 + cut % 37);
        cut = cut * 1103515245u + 12345u;
        pieces.feed(stream + at, n);
        at += n;
        while (pieces.next(r)) b.push_back(r);
    }
    if (a.size() != b.size()) std::abort();
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].textId != b[i].textId || a[i].text != b[i].text) std::abort();
    if (whole.overflowed() != pieces.overflowed()) std::abort();
    return 0;
}
