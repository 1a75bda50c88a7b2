/*
 * Cuts the incoming byte stream into translation requests, records them and answers under the same
 * id. Request and reply share one shape: a 12-byte header, UTF-16 text with the low byte first,
 * and a 16-bit zero.
 */
#include "support/FakeTranslationServer.h"

#include <cstddef>

namespace kvtest {

std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string narrow(const std::u16string& text) {
    std::string out;
    // Works by UTF-16 unit, so a character outside the basic plane becomes two question marks.
    for (char16_t c : text) out.push_back(c < 128 ? char(c) : '?');
    return out;
}

void FakeTranslationServer::takeInput(std::vector<uint8_t>& in) {
    for (;;) {
        // The search starts behind the header, whose own zero bytes would pass for the end. With
        // the text "Hi" the zero is found at 16 and the request takes 18 bytes; anything
        // incomplete waits in the buffer.
        size_t end = 12;
        while (end + 2 <= in.size() && (in[end] || in[end + 1])) end += 2;
        if (end + 2 > in.size()) return;
        Request r;
        r.bytes.assign(in.begin(), in.begin() + ptrdiff_t(end + 2));
        r.id = int32_t(uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24);
        r.sourceId = in[4];
        r.sourceLetter = in[6];
        r.targetId = in[8];
        r.targetLetter = in[10];
        for (size_t i = 12; i < end; i += 2) r.text.push_back(char16_t(in[i] | in[i + 1] << 8));
        in.erase(in.begin(), in.begin() + ptrdiff_t(end + 2));
        m_requests.push_back(r);
        if (m_answer) sendRaw(reply(r.id, m_answer(r)));
    }
}

std::vector<uint8_t> FakeTranslationServer::reply(int32_t id, const std::u16string& text, bool terminated) {
    std::vector<uint8_t> b(12, 0);
    // Id 258 becomes 2, 1, 0, 0, and the remaining eight header bytes stay zero.
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(uint32_t(id) >> (8 * i));
    for (char16_t c : text) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
    }
    if (terminated) b.insert(b.end(), {0, 0});
    return b;
}

} // namespace kvtest
