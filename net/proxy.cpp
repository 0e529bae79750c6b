// Proxy settings of the web client.
#include "net/proxy.h"

#include <cstring>

ProxySettings g_proxy;

namespace {

// Keeps at most size - 1 characters. Whatever was held before is cleared,
// so a shorter password leaves no tail of the old one behind.
void copy_field(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    if (text) std::strncpy(field, text, size - 1);
}

}  // namespace

void net_proxy_reload() {}

void net_set_proxy_host(const char* text) { copy_field(g_proxy.host, sizeof g_proxy.host, text); }
void net_set_proxy_user(const char* text) { copy_field(g_proxy.user, sizeof g_proxy.user, text); }
void net_set_proxy_password(const char* text) { copy_field(g_proxy.password, sizeof g_proxy.password, text); }
void net_set_proxy_port(int port) { g_proxy.port = port; }

bool net_proxy_query(char* buffer, int* port) {
    if (!g_proxy.use_proxy) return false;
    std::memcpy(buffer, g_proxy.host, sizeof g_proxy.host);
    *port = g_proxy.port;
    return true;
}
