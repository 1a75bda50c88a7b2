/*
 * Pairs the socket library's startup with its cleanup: the destructor cleans up only when the
 * constructor's startup succeeded.
 */
#include "net/CNetInfo.h"

#include "core/KVReport.h"
#include "platform/Net.h"
#include "platform/System.h"

CNetInfo::CNetInfo() {
    KVReport::message("CNetInfo::CNetInfo(): begin.\n");
    m_started = plat::netStartup();
    if (!m_started) plat::messageBox("\r\nCNetInfo::CNetInfo()  WSAStartup failed.", "SockLib Error", plat::MB_OK_ERROR);
}

CNetInfo::~CNetInfo() {
    if (m_started) plat::netCleanup();
}
