// Proxy settings of the web client.
#pragma once

struct ProxySettings {
    unsigned char use_proxy = 0;
    unsigned char use_auth = 0;
    char host[256] = {};
    int port = 80;
    char user[256] = {};
    char password[256] = {};
};
extern ProxySettings g_proxy;

void net_proxy_reload();
