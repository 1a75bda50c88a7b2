// The main loop: the frame clock, the wait for the next message or frame, and what is done with
// each message taken from the queue.
#include "app/MainLoop.h"

#include "app/CApp.h"
#include "app/ControlChannel.h"
#include "app/multcli.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "media/SoundManager.h"
#include "net/CGMSSock.h"
#include "net/LanguageTranslationServer.h"
#include "net/PingServers.h"
#include "net/ShardConnection.h"
#include "platform/Clock.h"
#include "platform/Window.h"

#include <vector>

using namespace plat;

void FrameClockStep(uint32_t now, uint32_t& reference, uint32_t interval, bool frameSkipping,
                    void (*update)(int32_t)) {
    uint32_t elapsed = now - reference;
    if (elapsed < interval) return;
    if (elapsed < 2 * interval) {
        update(0);
        reference += interval;
        return;
    }
    if (frameSkipping) update(1);
    update(0);
    reference = now;
}

uint32_t MainLoopWaitTime(uint32_t now, uint32_t reference, uint32_t interval) {
    const uint32_t elapsed = now - reference;
    return elapsed >= interval ? 0 : interval - elapsed;
}

uint32_t mainLoopWaits = 0;

int RunMainLoop(uint32_t reference, void (*update)(int32_t noDraw)) {
    Msg last;
    last.message = WM_USER;
    for (;;) {
        Msg msg;
        while (peekMessage(msg)) {
            last = msg;
            if (msg.message == WM_QUIT) break;
            ProcessMessage(msg);
        }
        if (last.message == WM_QUIT) break;
        ShardConnections::PollAll();
        ControlChannel::poll();
        PingServers::poll();
        if (g_messengerSocket) g_messengerSocket->SelectPoll();
        SoundManager::Service();
        // Also once a pass: an idle loop takes few messages, and the link connects and
        // takes its replies step by step.
        LanguageTranslationServer::update();
        FrameClockStep(getTickCount(), reference, CApp::frameInterval, FrameSkipping != 0, update);
        // Sleep until a message comes, a server's input arrives (or its output can go), or
        // the next frame is due, whichever is first. The cursor has its own timer thread and
        // the input tick falls inside the frame update, so neither needs the loop awake in
        // between. The control channel (scripted input) is not waited on: its commands are
        // taken once a pass, at the frame's pace, as they always were.
        if (const uint32_t wait = MainLoopWaitTime(getTickCount(), reference, CApp::frameInterval)) {
            ++mainLoopWaits;
            static std::vector<WaitSocket> sockets;
            sockets.clear();
            ShardConnections::AddWaitSockets(sockets);
            waitMessage(wait, sockets.data(), int(sockets.size()));
        }
    }
    return int(int64_t(last.wParam));
}

void ProcessMessage(const Msg& msg) {
    // The accelerator's command is sent, and the key message still goes its normal way.
    translateAccelerator(AccelTable, 2, msg);
    translateMessage(msg);
    dispatchMessage(msg);
    SoundManager::Service();
    LanguageTranslationServer::update();
}
