// Proxy settings of the web client.
#include "net/proxy.h"

ProxySettings g_proxy;

void net_proxy_reload() {}
