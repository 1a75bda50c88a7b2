#include "frontend/FrontEndCallbacks.h"

#include "core/AppState.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/LoginScreens.h"
#include "net/CClientSock.h"
#include "net/CGMSSock.h"
#include "net/ClientMessages.h"
#include "net/LoginState.h"
#include "net/ProtocolConstants.h"
#include "net/ShardConnection.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Net.h"
#include "ui/CDumbGump.h"
#include "ui/CWaitingGump.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

KV_HOOK_TABLE(FrontEndHooks, frontEndHooks)

namespace {

uint16_t g_serverListPort = 80;
size_t g_maxBytes = 64 * 1024;
int g_maxMs = 5000;

void systemMessage(const char* text) { frontEndHooks.showSystemMessage(0, 3, text); }

} // namespace

void SendLogoutAndFlush(CClientSock* socket) {
    if (!socket || !socket->IsOpen()) return;
    uint8_t buffer[8];
    MessageWriter m(buffer);
    BuildLogoutPacket(m);
    socket->SendPacket(m);
    if (!socket->FlushWithin(LOGOUT_FLUSH_MS))
        KVReport::error("SendLogoutAndFlush: the logout did not go out within %d ms\n", LOGOUT_FLUSH_MS);
}

void ReturnToMainMenu(CGump*) {
    // 1. Every connection says goodbye before it goes; the current one once, listed or not.
    std::vector<CClientSock*> sockets;
    for (ShardConnection* c : ShardConnections::List())
        if (c->socket) sockets.push_back(c->socket);
    if (g_currentSocket && std::find(sockets.begin(), sockets.end(), g_currentSocket) == sockets.end() &&
        ShardConnections::Owns(g_currentSocket) && !g_currentSocket->IsDropped())
        sockets.push_back(g_currentSocket);
    for (CClientSock* s : sockets) {
        SendLogoutAndFlush(s);
        ShardConnections::Drop(s);
    }
    ShardConnections::Collect();

    // 2. Out of the world: the login ends, and with it what belonged to the game
    // connection (the party among it).
    // Nothing reconnects from the main menu, and the next session's first lost connection
    // is tried again at once, not after what is left of this one's countdown.
    AppState::inWorld = false;
    ResetReconnect();
    // (The pointer arrow goes with the world's windows at step 4.)
    LoginState::gameLoginSent = false;
    LoginState::inGame = false;
    frontEndHooks.endSession();

    // 3. A fresh, unconnected game connection.
    g_currentSocket = ShardConnections::Create();

    // 4. The world and the windows of the game go.
    frontEndHooks.resetWorld();
    CGumpManager::CloseTransientGumps();
    if (CGump* view = uiHooks.gameView()) view->SetVisible(false);
    frontEndHooks.setWindowTitle("");
    ServerName[0] = '\0';
    LoginState::shardName[0] = '\0';
    PlayerName[0] = '\0';

    // 5. A new messenger connection, with none of the last account's mail or contacts, nor
    // the game masters' chat session asked on the last one.
    delete g_messengerSocket;
    frontEndHooks.clearMessengerStores();
    g_messengerSocket = new CGMSSock();

    // 6. No mail goes out under the last account's number; the window at the front end's
    // size, the picture cleared.
    MessengerUserNumber = -1;
    if (!frontEndHooks.inDirectFullScreen()) frontEndHooks.setWindowClientSize(0, 0, 640, 480);
    frontEndHooks.clearBackBuffer();

    // 7. A new main menu (the party went with the session, step 2).
    FrontEnd::CreateMainMenu();
}

void QuitToMainMenuCallback(CGump*) { ReturnToMainMenu(nullptr); }

void FinishLoginCallback(CGump* box) {
    // As the box's button: the box goes (its hidden gump shown again), then the login ends.
    if (box && box->IsAlive() && box->IsWaitingGump()) WaitingGumpButtonCallback(box);
    FrontEnd::FinishLogin();
}

bool PercentEncode(const char* text, char* out, size_t outSize) {
    static const char hex[] = "0123456789ABCDEF";
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        const bool plain = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                           *p == '-' || *p == '.' || *p == '_' || *p == '~';
        const size_t need = plain ? 1 : 3;
        if (n + need >= outSize) {
            if (outSize) out[0] = '\0';
            return false;
        }
        if (plain) {
            out[n++] = static_cast<char>(*p);
        } else {
            out[n++] = '%';
            out[n++] = hex[*p >> 4];
            out[n++] = hex[*p & 15];
        }
    }
    if (outSize) out[n] = '\0';
    return outSize > 0;
}

void SetServerListPort(uint16_t port) { g_serverListPort = port ? port : 80; }

void SetServerListLimits(size_t maxBytes, int maxMs) {
    g_maxBytes = maxBytes;
    g_maxMs = maxMs > 0 ? maxMs : 1;
}

namespace {

// Reads what the service sends into `file` until it closes, at most g_maxBytes
// and g_maxMs (in real time, and in time spent waiting, whichever ends first).
void readService(int sock, FILE* file) {
    const uint32_t start = plat::getTickCount();
    int idle = g_maxMs;
    size_t total = 0;
    for (;;) {
        if (plat::getTickCount() - start >= uint32_t(g_maxMs) || idle <= 0) {
            KVReport::error("FetchServerList: the server-list service took too long; the list is cut\n");
            return;
        }
        plat::NetReady ready;
        if (plat::netWait(sock, true, false, 50, ready) <= 0 || !(ready.readable || ready.error)) {
            idle -= 50;
            continue;
        }
        char block[256];
        int n = plat::netRecv(sock, block, sizeof block);
        if (n <= 0) return;
        if (total + size_t(n) > g_maxBytes) {
            std::fwrite(block, 1, g_maxBytes - total, file);
            KVReport::error("FetchServerList: the server list is over %zu bytes; the rest is dropped\n",
                            g_maxBytes);
            return;
        }
        std::fwrite(block, 1, size_t(n), file);
        total += size_t(n);
    }
}

// servers.tmp from the service; null (with the message shown) on failure.
FILE* fetchFromService(const std::string& tmpPath) {
    FILE* out = plat::openFile(tmpPath.c_str(), "wb");
    if (!out) {
        systemMessage("Unable to create servers.tmp!");
        return nullptr;
    }
    const ProtocolSettings& s = ProtocolConstants::get();
    uint32_t address = 0;
    if (!plat::netResolveIPv4(s.serverListHost, address)) {
        std::fclose(out);
        std::string text = std::string("Unable to resolve host ") + s.serverListHost;
        systemMessage(text.c_str());
        return nullptr;
    }
    char user[3 * sizeof s.serverListUser + 1], account[3 * sizeof LoginState::accountName + 1];
    PercentEncode(s.serverListUser, user, sizeof user);
    PercentEncode(LoginState::accountName, account, sizeof account);
    std::string request = std::string("GET /~") + user + "/login.pl?acctname=" + account + "\r\n\r\n";
    int sock = plat::netTcpSocket();
    if (sock < 0 || plat::netConnectWithin(sock, address, g_serverListPort, g_maxMs) != 0) {
        KVReport::error("FetchServerList: cannot connect to the server-list service %s\n", s.serverListHost);
    } else {
        const char* p = request.data();
        int left = int(request.size());
        while (left > 0) {
            int n = plat::netSend(sock, p, left);
            if (n <= 0) break;
            p += n;
            left -= n;
        }
        readService(sock, out);
    }
    if (sock >= 0) plat::netClose(sock);
    std::fclose(out);
    FILE* in = plat::openFile(tmpPath.c_str(), "rb");
    if (!in) systemMessage("Unable to open servers.tmp!");
    return in;
}

} // namespace

int FetchServerList(CGump*) {
    std::string folderPath = frontEndHooks.dataPath("servers.txt");
    FILE* file = plat::openFile(folderPath.c_str(), "rb");
    if (!file) {
        file = fetchFromService(frontEndHooks.dataPath("servers.tmp"));
        if (!file) return 0;
    }
    frontEndHooks.chooseServer();
    int count = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        size_t n = std::strlen(line);
        // A line longer than 254 characters is skipped whole, not read as two.
        if (n == sizeof line - 1 && line[n - 1] != '\n') {
            KVReport::error("FetchServerList: a line over 254 characters is skipped\n");
            int c;
            while ((c = std::fgetc(file)) != EOF && c != '\n') {
            }
            continue;
        }
        while (n > 0 && static_cast<unsigned char>(line[n - 1]) < '!') line[--n] = '\0';
        if (n == 0 || line[0] == '#') continue;
        frontEndHooks.openShardConnection(line);
        ++count;
    }
    std::fclose(file);
    FrontEnd::CloseWaitingGump();
    return count;
}
