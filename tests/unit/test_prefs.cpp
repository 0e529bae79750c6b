// Tests of the preference file and of the proxy settings kept in it with
// the stored form of the password.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/prefs.h"
#include "net/proxy.h"
#include "tests/unit/test_support.h"

namespace {

// Each test has a home directory of its own.
class PrefsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        make_dir();
        const char* home = std::getenv("HOME");
        saved_home_ = home ? home : "";
        setenv("HOME", dir().c_str(), 1);
        saved_proxy_ = g_proxy;
    }
    void TearDown() override {
        setenv("HOME", saved_home_.c_str(), 1);
        g_proxy = saved_proxy_;
        EngineTest::TearDown();
    }
    static std::string pref(const char* section, const char* key, const char* def = "dflt", int size = 256) {
        std::string buf(static_cast<size_t>(size), 'X');
        win_pref_read(section, key, def, buf.data(), size);
        return buf.c_str();
    }

private:
    std::string saved_home_;
    ProxySettings saved_proxy_;
};

TEST_F(PrefsTest, ReadWriteAndReplace) {
    EXPECT_EQ(pref("Editor", "Preserve"), "dflt");   // no file yet
    ASSERT_EQ(win_pref_write("Editor", "Preserve", "no"), 0);
    ASSERT_EQ(win_pref_write("Table", "Barflag", "RmNone"), 0);
    EXPECT_EQ(pref("Editor", "Preserve"), "no");
    EXPECT_EQ(pref("Editor", "Labels"), "dflt");
    ASSERT_EQ(win_pref_write("Editor", "Preserve", "yes"), 0);
    EXPECT_EQ(pref("Editor", "Preserve"), "yes");
    EXPECT_EQ(pref("Table", "Barflag"), "RmNone");
    // Cut to the buffer.
    EXPECT_EQ(pref("Table", "Barflag", "", 4), "RmN");
    EXPECT_EQ(pref("Other", "x", "a long default", 5), "a lo");
    // Texts with line ends, backslashes and "=" keep to their line.
    const std::string odd = "a=b\\c\nd\re\\n";
    ASSERT_EQ(win_pref_write("S", "k", odd.c_str()), 0);
    EXPECT_EQ(pref("S", "k"), odd);
    EXPECT_EQ(pref("Table", "Barflag"), "RmNone");
    // The file is the user's alone, and no temporary file is left.
    struct stat st{};
    ASSERT_EQ(stat(pref_file_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file(pref_file_path()),
              "Editor\\Preserve=yes\nTable\\Barflag=RmNone\nS\\k=a=b\\\\c\\nd\\re\\\\n\n");
}

TEST_F(PrefsTest, StoredPasswordForm) {
    const char* key = NET_PROXYPW_KEY_DEFAULT;
    ASSERT_EQ(std::strlen(key), 32u);
    // Every byte from 1 to 255 at every position, past the key's length.
    std::string plain;
    for (int c = 1; c < 256; ++c) plain += static_cast<char>(c);
    char stored[300];
    char back[300];
    net_proxypw_scramble_with(stored, plain.c_str(), key);
    EXPECT_EQ(stored[0], 1);
    EXPECT_EQ(std::strlen(stored), plain.size() + 1);
    EXPECT_EQ(std::string(stored).find("abcd"), std::string::npos);
    ASSERT_TRUE(net_proxypw_unscramble_with(back, stored, key));
    EXPECT_EQ(std::string(back), plain);
    // One byte at each position with a key that meets every residue.
    const char* other = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    for (int c = 1; c < 256; ++c) {
        std::string one(40, static_cast<char>(c));
        net_proxypw_scramble_with(stored, one.c_str(), other);
        ASSERT_EQ(std::strlen(stored), 41u) << c;
        ASSERT_TRUE(net_proxypw_unscramble_with(back, stored, other));
        ASSERT_EQ(std::string(back), one) << c;
    }
    // A form of another version is refused and leaves the output alone.
    std::strcpy(back, "kept");
    EXPECT_FALSE(net_proxypw_unscramble_with(back, "\x02xyz", key));
    EXPECT_STREQ(back, "kept");
}

TEST_F(PrefsTest, ProxySettingsSurviveASession) {
    g_proxy.use_proxy = 1;
    g_proxy.use_auth = 1;
    net_set_proxy_host("proxy.example.org");
    net_set_proxy_port(3128);
    net_set_proxy_user("bob");
    net_set_proxy_password("pa ss=w\\rd");
    net_proxy_save();
    EXPECT_EQ(read_file(pref_file_path()).find("pa ss"), std::string::npos);
    g_proxy = ProxySettings{};
    net_proxy_reload();
    EXPECT_EQ(g_proxy.use_proxy, 1);
    EXPECT_EQ(g_proxy.use_auth, 1);
    EXPECT_STREQ(g_proxy.host, "proxy.example.org");
    EXPECT_EQ(g_proxy.port, 3128);
    EXPECT_STREQ(g_proxy.user, "bob");
    EXPECT_STREQ(g_proxy.password, "pa ss=w\\rd");
    // Another key text reads the stored form as it was written with it.
    ASSERT_EQ(win_pref_write("Network", "httpproxypwkey", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"), 0);
    net_proxy_save();
    g_proxy = ProxySettings{};
    net_proxy_reload();
    EXPECT_STREQ(g_proxy.password, "pa ss=w\\rd");
    // A stored form that cannot be read gives an empty password.
    ASSERT_EQ(win_pref_write("Network", "httpproxypw", "\x02zz"), 0);
    net_proxy_reload();
    EXPECT_STREQ(g_proxy.password, "");
}

// A stored port outside 1 to 65535, or not a number, is refused: the port
// stays as it was and is saved as such, never cut to another port.
TEST_F(PrefsTest, AStoredProxyPortOutOfRangeIsRefused) {
    for (const char* stored : {"99999999999", "65536", "0", "-80", "3128x", ""}) {
        net_set_proxy_port(8080);
        ASSERT_EQ(win_pref_write("Network", "httpproxyport", stored), 0);
        net_proxy_reload();
        EXPECT_EQ(g_proxy.port, 8080) << stored;
        net_proxy_save();
        EXPECT_EQ(pref("Network", "httpproxyport", nullptr), "8080") << stored;
    }
    ASSERT_EQ(win_pref_write("Network", "httpproxyport", "65535"), 0);
    net_proxy_reload();
    EXPECT_EQ(g_proxy.port, 65535);
}

TEST_F(PrefsTest, OwnDefaultsOfThePreferences) {
    EXPECT_EQ(pref("Overall", "Prefsave", nullptr), "no");
    EXPECT_EQ(pref("Table", "Barflag", nullptr), "RmAll");
    EXPECT_EQ(pref("Results", "space", nullptr), "1");
    EXPECT_EQ(pref("Network", "httpproxyport", nullptr), "80");
    EXPECT_EQ(pref("GphDot", "Blue", nullptr), "0,255,0,0,0,128,255,128,192,255");
    EXPECT_EQ(pref("GPrefs8", "Mags", nullptr), "100,100,100,100,100,100,100,100,100,100,100");
    EXPECT_EQ(pref("GPrefs9", "Mags", nullptr), "");
    EXPECT_EQ(pref("Editor", "Nothing", nullptr), "");
    ASSERT_EQ(win_pref_write("Table", "Barflag", "rmall"), 0);
    EXPECT_EQ(pref("Table", "Barflag", nullptr), "rmall");
}

TEST_F(PrefsTest, DefaultsWithoutAFile) {
    g_proxy.use_proxy = 1;
    net_set_proxy_host("h");
    net_proxy_reload();
    EXPECT_EQ(g_proxy.use_proxy, 0);
    EXPECT_EQ(g_proxy.port, 80);
    EXPECT_STREQ(g_proxy.host, "");
    char host[256] = "untouched";
    int port = -1;
    net_set_proxy_host("h");
    EXPECT_FALSE(net_proxy_query(host, &port));
    EXPECT_STREQ(host, "untouched");
    EXPECT_EQ(port, -1);
}

}  // namespace
