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

// The setters keep at most 255 characters of the text; an empty text empties
// the field.
void net_set_proxy_host(const char* text);
void net_set_proxy_user(const char* text);
void net_set_proxy_password(const char* text);
void net_set_proxy_port(int port);
// When the proxy is in use: copies its host into the buffer (256 bytes),
// stores its port and returns true; otherwise false, touching neither.
bool net_proxy_query(char* buffer, int* port);
