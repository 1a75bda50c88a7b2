/*
 * Asks the system resolver for a host's IPv4 addresses and gathers them without duplicates.
 */
#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace plat {

bool lookupHostIPv4(const char* host, std::vector<uint32_t>& out) {
    out.clear();
    if (!host || !*host) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from repeating an address for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return false;
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        uint32_t addr = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
        bool seen = false;
        for (uint32_t v : out) seen = seen || v == addr;
        if (!seen) out.push_back(addr);
    }
    ::freeaddrinfo(list);
    return !out.empty();
}

} // namespace plat
