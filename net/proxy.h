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

// Loads the settings from the Network preferences (the password from its
// stored form; a form that cannot be read gives an empty password).
void net_proxy_reload();
// Writes the settings to the Network preferences, the password in its
// stored form.
void net_proxy_save();

// The stored form of the password: the byte 1, then each character moved
// within 1 to 255 by the code of the key text's character at its position
// (the key begins again after its 32nd), then NUL; one byte longer than the
// password, and every byte 1 to 255 reads back as it was stored. The
// key text is the preference Network httpproxypwkey, by default the
// built-in text.
extern const char* const NET_PROXYPW_KEY_DEFAULT;
void net_proxypw_scramble(char* out, const char* password);
// False, leaving out untouched, when the form does not begin with 1.
bool net_proxypw_unscramble(char* out, const char* stored);
// The same with a given key text of 32 characters.
void net_proxypw_scramble_with(char* out, const char* password, const char* key);
bool net_proxypw_unscramble_with(char* out, const char* stored, const char* key);

// The setters keep at most 255 characters of the text; an empty text empties
// the field.
void net_set_proxy_host(const char* text);
void net_set_proxy_user(const char* text);
void net_set_proxy_password(const char* text);
void net_set_proxy_port(int port);
// When the proxy is in use: copies its host into the buffer (256 bytes),
// stores its port and returns true; otherwise false, touching neither.
bool net_proxy_query(char* buffer, int* port);
