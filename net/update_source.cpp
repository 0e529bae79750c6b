// Update sources: reading orvex.upd, checking a web source's signed
// certificate, date files and the contents list.
//
// The certificate "orvex.ctf" is a text of at most 1118 bytes:
//     kind update
//     expires 31 Dec 2030
//     site http://host/path/
//     contents <SHA-256 of ado/contents, 64 hex digits>
//     file <path below the files location> <SHA-256>      (any number)
//     signature <Ed25519 signature, 128 hex digits>
// The signature covers every byte before the signature line and is checked
// with the public key of the preference Network\updatekey (64 hex digits).
#include "net/update_source.h"

#include <sodium.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "data/dates.h"
#include "data/missing.h"
#include "engine/file_layer.h"
#include "engine/input.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/prefs.h"
#include "engine/settings.h"
#include "engine/tempfiles.h"
#include "engine/text_file.h"
#include "engine/tokenizer.h"
#include "net/http.h"
#include "net/net_site.h"

// Reads an update source, a folder or a web address, and keeps its location, its files location
// and the digests its certificate lists. net_update_read_site normalises the location, fetches
// orvex.upd into a temporary file, takes the files location from its "600 " line and, for a web
// source, has net_update_check_certificate pass the certificate. It replaces the kept state only
// after the last step that can fail, so a failed read leaves the previous source current. Dates
// are compared as day numbers from net_update_date, where 0 means no date. The contents list and
// file digests are read by separate functions that take a local file.
char g_update_source[PATH_BUF];
char g_update_files[PATH_BUF];

namespace {

bool s_read = false;              // a source has been read since start-up
bool s_signed = false;            // the current source is a web source
std::map<std::string, std::string> s_certified;   // path below the files location -> SHA-256

// Lines of orvex.upd are cut to this many characters.
constexpr int UPD_LINE_MAX = 127;
// Lines of the contents list are cut to this many characters.
constexpr int CONTENTS_LINE_MAX = 79;
// A blank, "sha256=" and 64 hex digits.
constexpr int DIGEST_WORD = 72;
// Date files are read up to this many bytes.
constexpr int DATE_FILE_BYTES = 80;
constexpr int CTF_MAX_BYTES = 1118;
// Reasons of the certificate decoder itself.
constexpr int CTF_UNREADABLE = 201;
// Also the result when the preference key is not 64 hex digits or sodium cannot start, since no
// signature can be checked then.
constexpr int CTF_BAD_SIGNATURE = 202;

// Output is hypertext, so source names go through out_hyper_literal before they are put into a
// message.
void say(const std::string& text) { out_hyper_text(text.c_str()); }

// Inner tabs become blanks too, so callers can look for a blank alone. A carriage return is not
// stripped.
std::string trim(std::string s) {
    for (char& c : s)
        if (c == '\t') c = ' ';
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Runs of blanks and tabs count as one separator, so no word is ever empty.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// The date of the leading words of a line: the first word when it has more
// than 2 characters, else the first three; how many words it took in *used.
int leading_date(const std::vector<std::string>& w, size_t* used) {
    *used = 0;
    // A first word of 20 or more characters is not tried as a date, and *used stays 0.
    if (w.empty() || w[0].size() >= 20) return 0;
    // "31 Dec 2030 lib/a.ado" starts with a two-character word, so three words are joined and
    // *used is 3; "31-12-2030 lib/a.ado" takes one word. *used is set even when the text then
    // proves to be no date, so callers test the result for 0.
    if (w[0].size() > 2) {
        *used = 1;
        return net_update_date(w[0]);
    }
    if (w.size() < 3) return 0;
    *used = 3;
    return net_update_date(w[0] + " " + w[1] + " " + w[2]);
}

bool is_hex(const std::string& s, size_t n) {
    if (s.size() != n) return false;
    // The cast matters: isxdigit is undefined for a negative char value.
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool from_hex(const std::string& hex, unsigned char* out, size_t n) {
    size_t got = 0;
    // sodium_hex2bin fails when the bytes exceed n, and the test of got refuses fewer, so success
    // means exactly n bytes were written.
    return sodium_hex2bin(out, n, hex.c_str(), hex.size(), nullptr, &got, nullptr) == 0 && got == n;
}

// The fields of a decoded certificate.
struct Certificate {
    // The expiry stays as text until the check turns it into a day number. Digests are held in
    // lower case so that they compare equal to those of net_sha256_file.
    std::string kind, expires, site, contents;
    std::map<std::string, std::string> files;
};

// Reads and verifies the certificate: 0, or a decoder reason.
int decode_certificate(const char* name, Certificate* cert) {
    char path[PATH_BUF];
    tok_copy_bounded(path, name, sizeof path);
    int fd = file_open(path, FOPEN_QUIET | FOPEN_LOCAL);
    if (fd < 0) return CTF_UNREADABLE;
    // The buffer is larger than the limit so that an oversized file shows itself: a file of 1119
    // bytes reads as 1119 and is refused instead of being cut to 1118.
    char buf[CTF_MAX_BYTES + 2];
    long long n = file_read(fd, buf, sizeof buf);
    file_close(fd);
    if (n <= 0 || n > CTF_MAX_BYTES) return CTF_UNREADABLE;
    const std::string text(buf, static_cast<size_t>(n));
    // The last "signature " counts, and it must begin a line. Its offset is also the number of
    // signed bytes.
    const size_t sig_at = text.rfind("signature ");
    if (sig_at == std::string::npos || (sig_at > 0 && text[sig_at - 1] != '\n')) return CTF_UNREADABLE;
    // Without a line end after the signature, find_first_of gives npos; the count is then still
    // huge and substr stops at the end of the text.
    const std::string sig_hex = trim(text.substr(sig_at + 10, text.find_first_of("\r\n", sig_at) - sig_at - 10));
    unsigned char sig[crypto_sign_BYTES];
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    char key_hex[PATH_BUF];
    net_pref("updatekey", key_hex);
    if (!is_hex(sig_hex, 2 * crypto_sign_BYTES) || !from_hex(sig_hex, sig, sizeof sig)) return CTF_UNREADABLE;
    // sodium_init returns 1 when the library is already set up, so only a negative value is a
    // failure.
    if (!is_hex(key_hex, 2 * crypto_sign_PUBLICKEYBYTES) || !from_hex(key_hex, key, sizeof key) || sodium_init() < 0 ||
        crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(text.data()), sig_at, key) != 0)
        return CTF_BAD_SIGNATURE;
    size_t start = 0;
    // Parsing stops at sig_at, so only bytes covered by the signature are used and anything after
    // the signature line is ignored. The byte before sig_at is a line feed, so find always
    // succeeds here; with npos, end + 1 would wrap to 0 and the loop would start over.
    while (start < sig_at) {
        size_t end = text.find('\n', start);
        std::string line = trim(text.substr(start, end - start));
        // trim leaves the carriage return of a CR LF line end, so it is removed here and the
        // blanks before it are trimmed again.
        if (!line.empty() && line.back() == '\r') line = trim(line.substr(0, line.size() - 1));
        start = end + 1;
        size_t blank = line.find(' ');
        std::string field = line.substr(0, blank);
        std::string value = blank == std::string::npos ? "" : trim(line.substr(blank + 1));
        if (field == "kind") cert->kind = value;
        else if (field == "expires") cert->expires = value;
        else if (field == "site") cert->site = value;
        else if (field == "contents") cert->contents = lower(value);
        else if (field == "file") {
            std::vector<std::string> w = words(value);
            // A file line needs exactly two words, so a path with a blank cannot be listed.
            // Malformed lines are skipped, and the last line for a path wins.
            if (w.size() == 2 && is_hex(w[1], 64)) cert->files[w[0]] = lower(w[1]);
        }
    }
    return 0;
}

// Goes through the same text parser as the expiry date, so both numbers count days from the same
// origin. 0 means that the date is not known.
int today_number() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    if (!localtime_r(&now, &t)) return 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d-%d-%d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    return net_update_date(text);
}

void not_valid(const char* source, bool web) {
    say(out_hyper_literal(source) + " is not a valid update " + (web ? "site\n" : "disk\n"));
}

// Fetches a file of a source (a folder or address) into a new temporary
// file; 0 or the copy's code.
int fetch(const char* source, const char* where, char* temp, int flags) {
    // The caller owns temp after success and must erase it; on failure it is already erased here.
    file_next_temp_name(temp);
    int rc = net_copy_from_site(source, where, temp, flags);
    if (rc) file_erase(temp);
    return rc;
}

}  // namespace

void net_update_init() {
    static bool done = false;
    // Runs once, so a later call cannot overwrite a source that has been read since. A changed
    // preference takes no effect after the first call.
    if (done) return;
    done = true;
    char site[PATH_BUF];
    win_pref_read("Network", "updatesite", NET_DEFAULT_SITE, site, PATH_BUF);
    std::snprintf(g_update_source, sizeof g_update_source, "%s", site);
}

int net_update_date(const std::string& text) {
    double d = exp_date_parse(text.c_str(), "dmy", MISSING);
    // Refuses a missing value, a NaN (the only value unequal to itself) and numbers that might not
    // fit an int. The cast drops any fraction, and since 0 means no date, day number 0 itself
    // cannot be told from a failure.
    if (d == MISSING || d != d || d > 2e9 || d < -2e9) return 0;
    return static_cast<int>(d);
}

int net_update_date_file(const char* name, std::string* text) {
    text->clear();
    char path[PATH_BUF];
    tok_copy_bounded(path, name, sizeof path);
    int fd = file_open(path, FOPEN_QUIET | FOPEN_LOCAL);
    if (fd < 0) return 0;
    char buf[DATE_FILE_BYTES + 1];
    long long n = file_read(fd, buf, DATE_FILE_BYTES);
    file_close(fd);
    if (n <= 0) return 0;
    std::string head(buf, static_cast<size_t>(n));
    // Only the first line counts, even when more of the file lies within the 80 bytes.
    head = head.substr(0, head.find_first_of("\r\n"));
    std::vector<std::string> w = words(head);
    size_t used = 0;
    int date = leading_date(w, &used);
    if (date == 0) return 0;
    // The words are joined again by single blanks, so the text may differ from the file in
    // spacing. It stays empty when no date was found.
    for (size_t i = 0; i < used; ++i) *text += (i ? " " : "") + w[i];
    return date;
}

int net_update_read_contents(const char* file, std::vector<UpdateEntry>* entries) {
    entries->clear();
    TextFile t;
    if (file_text_open(&t, file, TEXT_READ, false)) return 692;
    // The digest word does not count toward the line's cut, so that an
    // entry of a full-length line can carry one.
    char line[CONTENTS_LINE_MAX + DIGEST_WORD + 2];
    int got;
    while ((got = file_text_getline(&t, line, sizeof line)) > 0) {
        UpdateEntry e;
        std::string text;
        for (const std::string& word : words(line)) {
            // The first digest word is taken out wherever it stands on the line; a further one
            // stays in the text as an ordinary word.
            if (word.compare(0, 7, "sha256=") == 0 && e.sha256.empty()) e.sha256 = lower(word.substr(7));
            else text += (text.empty() ? "" : " ") + word;
        }
        // The cut applies to the line rebuilt with single blanks and without its digest.
        if (text.size() > CONTENTS_LINE_MAX) text.resize(CONTENTS_LINE_MAX);
        std::vector<std::string> w = words(text);
        size_t used = 0;
        e.date = leading_date(w, &used);
        std::vector<std::string> rest;
        for (size_t i = used; i < w.size(); ++i) rest.push_back(w[i].substr(0, 127));
        // Lines without a date or without a path, such as headings, are skipped and are no error.
        if (rest.empty() || e.date == 0) continue;
        e.path = rest[0];
        // The second word names the installed file when present, else the path does: "31 Dec 2030
        // lib/a.ado b.ado" installs as b.ado, and without the last word as a.ado.
        const std::string& named = rest.size() > 1 ? rest[1] : rest[0];
        // Its last part, by the file layer's one rule (the joiner's).
        e.name = file_base_name(named.c_str());
        if (rest.size() > 2) {
            // Once class words are present, the default of true no longer holds and one of them
            // must be "dozer".
            e.dozer = false;
            for (size_t i = 2; i < rest.size(); ++i) e.dozer = e.dozer || rest[i] == "dozer";
        }
        entries->push_back(e);
    }
    file_text_close(&t);
    // On a read error the entries read so far remain in the list, so callers must look at the
    // result first.
    return got < 0 ? 692 : 0;
}

std::string net_sha256_file(const char* name) {
    char path[PATH_BUF];
    tok_copy_bounded(path, name, sizeof path);
    int fd = file_open(path, FOPEN_QUIET | FOPEN_LOCAL);
    if (fd < 0 || sodium_init() < 0) {
        // The file may be open when it is sodium_init that failed, so it is closed here.
        if (fd >= 0) file_close(fd);
        return "";
    }
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // Static to keep 64 KiB off the stack. The calls share it, so two of them must not run at the
    // same time.
    static unsigned char block[65536];
    long long n;
    while ((n = file_read(fd, block, sizeof block)) > 0)
        crypto_hash_sha256_update(&state, block, static_cast<unsigned long long>(n));
    file_close(fd);
    // A read error gives no digest, while an empty file gives the digest of zero bytes.
    if (n < 0) return "";
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

bool net_update_signed() { return s_signed; }

std::string net_update_certified(const std::string& path) {
    // The path must match the certificate's spelling exactly, including case.
    auto it = s_certified.find(path);
    return it == s_certified.end() ? "" : it->second;
}

int net_update_check_certificate(const char* file, const char* source) {
    Certificate cert;
    int reason = decode_certificate(file, &cert);
    // The first failed test sets the reason and the later ones are passed over, so the order
    // decides which number is reported.
    if (!reason && cert.kind != "update") reason = 101;
    const int expires = reason ? 0 : net_update_date(cert.expires);
    if (!reason && expires == 0) reason = 102;
    if (!reason) {
        const int today = today_number();
        if (today == 0) {
            say("your computer does not know today's date\n");
            return 7100;
        }
        // The certificate still holds on its expiry day: expires 31 Dec 2030 fails from 1 Jan 2031
        // on.
        if (today > expires) {
            say("Site's certificate has expired\n");
            reason = 103;
        }
    }
    const std::string src(source);
    if (!reason && (src.size() <= 6 || cert.site.size() <= 6)) reason = 104;
    if (!reason && cert.site.size() > 559) reason = 105;
    if (!reason) {
        std::string site = cert.site;
        if (!src.empty() && src.back() == '/' && (site.empty() || site.back() != '/')) site += '/';
        if (!src.empty() && src.back() != '/' && !site.empty() && site.back() == '/') site.pop_back();
        if (site != src) reason = 106;
    }
    if (reason) {
        // Users see one general message; the number of the failed test appears only in debug mode.
        if (g_set.debug) say("reason " + std::to_string(reason) + "\n");
        not_valid(source, true);
        return 610;
    }
    // Replaced as a whole, so no digest of an earlier source survives. The contents digest is put
    // in last and overrides a file line for the same path.
    s_certified = cert.files;
    s_certified["ado/contents"] = cert.contents;
    return 0;
}

// Rewrites loc in place and measures the result against PATH_BUF, so the caller must pass a buffer
// of that size.
int net_update_location(char* loc, bool url_ok) {
    if (!loc[0]) return 0;
    // Moving strlen(loc) bytes from the second character on takes the terminating zero along.
    if (loc[0] == '"') std::memmove(loc, loc + 1, std::strlen(loc));
    // Both replacements come before the address test, so that the test sees their result.
    net_diskette_alias(loc);
    file_site_keyword(loc);
    if (file_is_url(loc)) return url_ok ? 0 : err_report(ERR_SYNTAX);
    file_abs_path(loc);
    // The longest folder accepted has PATH_BUF - 2 characters.
    return std::strlen(loc) + 1 >= PATH_BUF ? err_report(ERR_SYNTAX) : 0;
}

int net_update_read_site(const char* location) {
    // Must come before the copy below, so that a caller passing g_update_source gets the
    // preference's value on first use.
    net_update_init();
    char loc[PATH_BUF];
    std::snprintf(loc, sizeof loc, "%s", location);
    // The current source was normalised and checked when it was first read, so reading it again
    // skips both steps.
    if (!(s_read && std::strcmp(loc, g_update_source) == 0)) {
        if (int rc = net_update_location(loc, true)) return rc;
        if (int rc = net_check_fragment(loc)) return rc;
    }
    const bool web = file_is_url(loc);
    if (out_hyper_to_page()) say("\n");
    say(std::string(web ? "(contacting " : "(examining ") + out_hyper_literal(loc) + ")\n");
    out_flush();
    char where[PATH_BUF], temp[PATH_BUF];
    file_path_join(where, loc, "orvex.upd");
    if (int rc = fetch(loc, where, temp, 0)) {
        if (web) say(out_hyper_literal(loc) + " did not respond or is not a valid update site\n");
        else not_valid(loc, false);
        return rc;
    }
    TextFile t;
    if (file_text_open(&t, temp, TEXT_READ, false)) return file_error(603, temp);
    std::string files;
    bool off = false;
    char line[UPD_LINE_MAX + 2];
    int got;
    while ((got = file_text_getline(&t, line, sizeof line)) > 0) {
        std::string s = trim(line);
        // OFF ends the reading only for a web source, and it wins even after a "600 " line. In a
        // folder source the line has no effect.
        if (s == "OFF" && web) {
            off = true;
            break;
        }
        // The first such line wins: "600 files" gives "files". A line of "600" alone has lost its
        // blank to trim and does not match.
        if (files.empty() && s.compare(0, 4, "600 ") == 0) files = trim(s.substr(4));
    }
    file_text_close(&t);
    file_erase(temp);
    if (got < 0) {
        not_valid(loc, web);
        return 610;
    }
    // Tested before the empty files location, because OFF may come before any "600 " line and
    // would otherwise be reported as a source without updates.
    if (off) {
        say(out_hyper_literal(loc) + " is temporarily unavailable\n");
        return 696;
    }
    if (files.empty()) {
        say(out_hyper_literal(loc) + "\ndoes not contain updates for Orvex 6.0\n");
        return 610;
    }
    char files_at[PATH_BUF];
    if (web) {
        // The files location may be a full address, even on another host, or a path joined to the
        // source.
        if (file_is_url(files.c_str())) {
            if (int rc = net_check_fragment(files.c_str())) return rc;
            std::snprintf(files_at, sizeof files_at, "%s", files.c_str());
        } else if (int rc = net_join_move(files_at, loc, files.c_str())) {
            return rc;
        }
        char key[PATH_BUF];
        net_pref("updatekey", key);
        // Tested before the certificate is fetched, so that the user learns which preference to
        // set.
        if (!key[0]) {
            say("updates from a web site are installed only when its certificate is signed with\n");
            say("the key of the preference Network\\updatekey, which is not set\n");
            not_valid(loc, true);
            return 610;
        }
        file_path_join(where, files_at, "orvex.ctf");
        if (fetch(files_at, where, temp, 0) != 0) {
            not_valid(loc, true);
            return 610;
        }
        // The result is held until the temporary copy is erased, so no outcome leaves the file
        // behind. On success the certified digests are already replaced, and nothing after this
        // can fail for a web source.
        int rc = net_update_check_certificate(temp, loc);
        file_erase(temp);
        if (rc) return rc;
    } else {
        if (file_is_url(files.c_str())) {
            not_valid(loc, false);
            return 610;
        }
        // A files location through a link out of the source's folder (or
        // of the folder its ".." parts climb to) is refused as a folder
        // site's link is.
        if (int rc = net_join_move(files_at, loc, files.c_str())) return rc;
        // A folder source has no certificate, so the digests of an earlier web source must go.
        s_certified.clear();
    }
    // Set together with the two locations, so that the flag, the source and its files location
    // describe the same source.
    s_signed = web;
    std::snprintf(g_update_source, sizeof g_update_source, "%s", loc);
    std::snprintf(g_update_files, sizeof g_update_files, "%s", files_at);
    s_read = true;
    return 0;
}
