// The mailbox list's rebuild on one arrow step with 1,999 messages in one expanded group in a
// 400 x 600 box, beside a memcpy of the box's bitmap.
#include "messenger/HTMLGump.h"
#include "messenger/MessageListBox.h"
#include "messenger/MessengerStores.h"
#include "net/CGMSSock.h"
#include "support/FakeMessengerServer.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/render/BlockFonts.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/ControlData.h"
#include "support/ui/TestGumps.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32_t W = 400, H = 600;

void BM_MemcpyListBitmap(benchmark::State& state) {
    std::vector<uint16_t> a(size_t(W) * H, 0x1234), b(size_t(W) * H);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_MemcpyListBitmap);

void BM_ListArrowStep1999(benchmark::State& state) {
    kvtest::resetRenderState();
    kvtest::ControlData data(kvtest::addMessengerArts);
    kvtest::BlockFonts fonts(5, 5, 5);
    CGMSSock socket;
    // A real TCP socket that is never connected: the list gets its messages from the parsed line
    // below, not from a server.
    socket.m_sock = ::socket(AF_INET, SOCK_STREAM, 0);
    g_messengerSocket = &socket;
    std::vector<kvtest::FakeMessengerServer::ListedMessage> many(MESSENGER_MAX_RECORDS);
    // The ids run from 1, and every second message is marked read, so the list holds both kinds.
    for (int32_t i = 0; i < MESSENGER_MAX_RECORDS; ++i) many[size_t(i)].id = i + 1, many[size_t(i)].read = i % 2;
    ResetMessageTable();
    // The first four characters of the server's line are cut off; the parser is given only what
    // follows them.
    ParseMessageList(kvtest::FakeMessengerServer::listLine(many).substr(4).c_str());
    MessengerState = MESSENGER_LIST_RECEIVED;
    auto* box = new MessageListBox(nullptr); // a top-level gump of its own here
    box->SetRect(0, 0, W, H);
    box->selectionFirst = box->selectionLast = 0;
    // The first build of the list happens here, outside the timed steps.
    box->Render();
    int32_t direction = 1;
    for (auto _ : state) {
        // The steps bounce between the two ends, so a long run does not spend its time pushing
        // against a limit. With nothing to scroll both tests hold, and the second one leaves
        // direction at 1.
        if (box->scrollOffset >= box->scrollMaximum) direction = 0;
        if (box->scrollOffset <= 0) direction = 1;
        box->OnScrollArrow(direction, nullptr);
        benchmark::DoNotOptimize(box->frames[0]->pixels.data());
    }
    kvtest::resetGumps();
    ResetMessageTable();
    // The global points at a local of this function and must not outlive it.
    g_messengerSocket = nullptr;
}
BENCHMARK(BM_ListArrowStep1999)->Unit(benchmark::kMicrosecond);

} // namespace
