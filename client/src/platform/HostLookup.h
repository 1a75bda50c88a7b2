// Host-name resolution of the platform layer.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

// Looks up the IPv4 addresses of a host name or dotted address, in the resolver's order,
// each in host byte order (first octet in the high byte). False when nothing was found.
bool lookupHostIPv4(const char* host, std::vector<uint32_t>& out);

} // namespace plat
