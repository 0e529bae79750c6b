// Proxy settings of the web client, and the stored form of the proxy
// password in the preference file.
#include "net/proxy.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/prefs.h"

ProxySettings g_proxy;

// The built-in key text of the stored password form, the default of the
// preference Network httpproxypwkey.
const char* const NET_PROXYPW_KEY_DEFAULT = "w}rq~tzx|sy{vu~qrz}w|xt{sv~yqu|r";

namespace {

constexpr const char* SECTION = "Network";
constexpr size_t KEY_LEN = 32;
constexpr unsigned char STORED_VERSION = 1;

// Keeps at most size - 1 characters. Whatever was held before is cleared,
// so a shorter password leaves no tail of the old one behind.
void copy_field(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    if (text) std::memcpy(field, text, strnlen(text, size - 1));
}

// The key text in force: the preference, unless it is not 32 characters.
void key_text(char key[KEY_LEN + 1]) {
    char text[64];
    win_pref_read(SECTION, "httpproxypwkey", NET_PROXYPW_KEY_DEFAULT, text, sizeof text);
    if (std::strlen(text) != KEY_LEN) std::strcpy(text, NET_PROXYPW_KEY_DEFAULT);
    std::memcpy(key, text, KEY_LEN + 1);
}

bool flag(const char* key, const char* def) {
    char text[10];
    win_pref_read(SECTION, key, def, text, sizeof text);
    return std::strcmp(text, "yes") == 0;
}

}  // namespace

// Each byte c (1 to 255) is moved by the key character k within 1 to 255:
// (c - 1 + k) mod 255 + 1. No byte becomes 0 and no two bytes become one,
// so every password reads back as it was.
void net_proxypw_scramble_with(char* out, const char* password, const char* key) {
    size_t n = 0;
    out[n++] = static_cast<char>(STORED_VERSION);
    // Past the key's length the key begins again.
    for (size_t i = 0; password[i]; ++i) {
        unsigned c = static_cast<unsigned char>(password[i]);
        unsigned k = static_cast<unsigned char>(key[i % KEY_LEN]);
        out[n++] = static_cast<char>((c - 1 + k) % 255 + 1);
    }
    out[n] = 0;
}

bool net_proxypw_unscramble_with(char* out, const char* stored, const char* key) {
    if (static_cast<unsigned char>(stored[0]) != STORED_VERSION) return false;
    size_t i = 0;
    for (const char* p = stored + 1; *p; ++p, ++i) {
        unsigned b = static_cast<unsigned char>(*p);
        unsigned k = static_cast<unsigned char>(key[i % KEY_LEN]) % 255;
        out[i] = static_cast<char>((b - 1 + 255 - k) % 255 + 1);
    }
    out[i] = 0;
    return true;
}

void net_proxypw_scramble(char* out, const char* password) {
    char key[KEY_LEN + 1];
    key_text(key);
    net_proxypw_scramble_with(out, password, key);
}

bool net_proxypw_unscramble(char* out, const char* stored) {
    char key[KEY_LEN + 1];
    key_text(key);
    return net_proxypw_unscramble_with(out, stored, key);
}

void net_proxy_reload() {
    g_proxy.use_proxy = flag("usehttpproxy", "no");
    char text[256];
    // A stored port that is not a whole number from 1 to 65535 is refused:
    // the port stays as it was, so that no other port is used or saved.
    win_pref_read(SECTION, "httpproxyport", "80", text, sizeof text);
    char* end = nullptr;
    errno = 0;
    const long port = std::strtol(text, &end, 10);
    if (end != text && *end == 0 && errno == 0 && port >= 1 && port <= 65535) g_proxy.port = static_cast<int>(port);
    win_pref_read(SECTION, "httpproxyhost", "", text, sizeof text);
    net_set_proxy_host(text);
    g_proxy.use_auth = flag("usehttpproxyauth", "no");
    win_pref_read(SECTION, "httpproxyuser", "", text, sizeof text);
    net_set_proxy_user(text);
    win_pref_read(SECTION, "httpproxypw", "", text, sizeof text);
    char password[256];
    if (!net_proxypw_unscramble(password, text)) password[0] = 0;
    net_set_proxy_password(password);
}

void net_proxy_save() {
    win_pref_write(SECTION, "usehttpproxy", g_proxy.use_proxy ? "yes" : "no");
    win_pref_write(SECTION, "httpproxyport", std::to_string(g_proxy.port).c_str());
    win_pref_write(SECTION, "httpproxyhost", g_proxy.host);
    win_pref_write(SECTION, "usehttpproxyauth", g_proxy.use_auth ? "yes" : "no");
    win_pref_write(SECTION, "httpproxyuser", g_proxy.user);
    char stored[sizeof g_proxy.password + 1];
    net_proxypw_scramble(stored, g_proxy.password);
    win_pref_write(SECTION, "httpproxypw", stored);
}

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
