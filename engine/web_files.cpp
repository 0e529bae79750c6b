// Web files, paths and addresses: the web branch of the file layer, copies
// of local and web files, address parsing for the web client, and the
// operations on paths that the whole system shares.
#include <cctype>
#include <cstring>
#include <string>

#include "engine/char_class.h"
#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/path_parts.h"
#include "engine/settings.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"
#include "engine/url_escapes.h"
#include "net/http.h"

int web_file_slots[WEB_FILE_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

// Copies are made in blocks of this size, each one poll step.
constexpr int COPY_BLOCK = 65536;
// The scheme of an address is looked for within its first characters.
constexpr int SCHEME_SCAN = 10;
// A TCP port: 1 to 65535. A larger number is refused, not cut to 16 bits.
constexpr int PORT_MAX = 65535;

void copy_out(char* out, const std::string& s) { tok_copy_bounded(out, s.c_str(), PATH_BUF); }

// Prints "<name> <tail>" and a new line in the error style.
void print_failed_name(const char* name, const char* tail) {
    out_styled(STYLE_ERROR, name);
    out_styled(STYLE_ERROR, tail);
    out_styled(STYLE_ERROR, "\n");
}

bool has_blank_or_control(const char* s) {
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) <= ' ' || *s == 127) return true;
    return false;
}

// True for a byte that a typed address sends as it stands: all but a
// blank and the bytes above 127, which a server would read as another name
// (or refuse). The address's own %-escapes are sent as they were typed.
bool sent_as_typed(unsigned char c) { return c != ' ' && c < 128; }

// Splits an address into scheme, host, port and path of the shared
// request; 0 or a NetStatus.
int parse_address(const char* address, HttpRequest* req) {
    // A longer address is refused, not cut into another one. Its length is
    // that of the names it holds, each escape one byte, so that a name that
    // fits is not refused for the escapes it needs on the way.
    if (file_url_length(address) > static_cast<size_t>(HTTP_URL_MAX)) return NET_BAD_PATH;
    const std::string sent = file_url_sent_part(address);
    const char* url = sent.c_str();
    if (std::strlen(url) < 4) return NET_BAD_SCHEME;
    int i = 1;
    while (i < SCHEME_SCAN && is_letter(url[i])) ++i;
    if (i >= SCHEME_SCAN || url[i] != ':') return NET_BAD_SCHEME;
    if (url[i + 1] != '/' || url[i + 2] != '/') return NET_BAD_SCHEME;
    for (int k = 0; k < i; ++k) req->scheme[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(url[k])));
    req->scheme[i] = 0;
    if (std::strcmp(req->scheme, "http") != 0) return NET_BAD_SCHEME;
    const char* p = url + i + 3;
    int h = 0;
    while (*p && *p != ':' && *p != '/') {
        // A host name that does not fit is refused, not cut.
        if (h == HTTP_HOST_SIZE - 1) return NET_BAD_PATH;
        req->host[h++] = *p++;
    }
    req->host[h] = 0;
    if (*p == ':') {
        ++p;
        // A port that does not start with a digit is not an integer.
        if (*p && *p != '/' && !is_digit(*p)) return NET_BAD_PORT;
        if (is_digit(*p)) {
            long port = 0;
            while (is_digit(*p)) {
                if (port <= PORT_MAX) port = port * 10 + (*p - '0');
                ++p;
            }
            if (port < 1 || port > PORT_MAX) return NET_BAD_PORT;
            req->port = static_cast<int>(port);
        }
    }
    if (!*p) p = "/";
    if (*p != '/') return NET_BAD_PATH;
    tok_copy_bounded(req->path, file_url_escaped(p, sent_as_typed).c_str(), HTTP_PATH_SIZE);
    // A blank or a control character would end the request line early and
    // let the address add lines of its own to the request: the path's
    // blanks are escaped, and what is left of either is refused.
    if (has_blank_or_control(req->host) || has_blank_or_control(req->path)) return NET_BAD_PATH;
    return NET_OK;
}

// Fetches an address into an open file; 0 or a NetStatus.
int url_fetch_into(const char* address, int fd, int flags) {
    HttpRequest* req = &g_http_request;
    int status = net_http_init(req);
    if (!status) status = parse_address(address, req);
    if (status) return status;
    req->fd = fd;
    status = net_http_get(req, !(flags & FOPEN_QUIET));
    req->fd = -1;
    return status;
}

}  // namespace

// ---------------------------------------------------------------- web files

int file_open_web(char* name, int flags) {
    if (!g_set.checksum) flags |= FOPEN_NOCHECK;
    bool quiet = flags & FOPEN_QUIET;
    if (flags & (FOPEN_WRITE | FOPEN_APPEND)) {
        if (!quiet) err_report(ERR_WEB_SAVE);
        return -633;
    }
    if (flags & FOPEN_LOCAL) {
        if (!quiet) err_report(ERR_WEB_CONTEXT);
        return -632;
    }
    int slot = 0;
    while (slot < WEB_FILE_SLOTS && web_file_slots[slot] != -1) ++slot;
    if (slot == WEB_FILE_SLOTS) {
        if (!quiet) err_report(ERR_TOO_MANY_FILES);
        return -681;
    }
    char copy[PATH_BUF];
    file_temp_name(copy, 'W', slot);
    file_erase(copy);
    web_file_slots[slot] = -2;
    int rc = file_copy(name, copy, flags);
    if (rc) {
        web_file_slots[slot] = -1;
        file_erase(copy);
        return -rc;
    }
    if (!(flags & FOPEN_NOCHECK)) {
        rc = net_verify_sum(name, copy, 1);
        if (rc) {
            print_failed_name(name, " not downloaded");
            web_file_slots[slot] = -1;
            file_erase(copy);
            return -rc;
        }
    }
    // A failure on the local copy is always reported.
    int fd = file_open(copy, flags & ~FOPEN_QUIET);
    if (fd < 0) {
        web_file_slots[slot] = -1;
        file_erase(copy);
    } else {
        web_file_slots[slot] = fd;
    }
    return fd;
}

int file_url_fetch(const char* address, const char* output, int flags) {
    // A bad address creates no output file.
    int status = net_http_init(&g_http_request);
    if (!status) status = parse_address(address, &g_http_request);
    if (status) return status;
    char out[PATH_BUF];
    tok_copy_bounded(out, output, PATH_BUF);
    int fd = file_open(out, flags);
    if (fd < 0) return fd;
    status = url_fetch_into(address, fd, flags);
    file_close(fd);
    if (status) file_erase(out);
    return status;
}

namespace {

// Downloads a web source into a new temporary file, named in temp; 0 or the
// transfer's return code (reported unless quiet).
int fetch_to_temp(const char* source, char* temp, int flags) {
    file_next_temp_name(temp);
    int status = file_url_fetch(source, temp, FOPEN_WRITE | (flags & (FOPEN_QUIET | FOPEN_NOCHECK)));
    return net_http_report(status, source, flags & FOPEN_QUIET);
}

// A web source downloaded into a temporary file and, once whole (and, with
// verify, checked), copied to the target.
int copy_web_via_temp(const char* source, const char* target, int flags, bool verify) {
    char temp[PATH_BUF];
    int rc = fetch_to_temp(source, temp, flags);
    if (!rc && verify) {
        rc = net_verify_sum(source, temp, 1);
        if (rc) print_failed_name(source, " not copied");
    }
    if (!rc) rc = file_copy_local(temp, target, flags);
    file_erase(temp);
    return rc;
}

// A web source copied to a target. The download goes beside the target,
// which it becomes only after the whole file has arrived (and, with verify,
// passed its check): a failed transfer leaves an old target as it was, and
// no new one. Appending, and a target that is written in place, go through
// a temporary copy for the same reason.
int copy_web(const char* source, const char* target, int flags, bool verify) {
    if (flags & FOPEN_APPEND) return copy_web_via_temp(source, target, flags, verify);
    if ((flags & FOPEN_REPLACE) && !(flags & FOPEN_OVER)) {
        char where[PATH_BUF];
        OldFile old;
        if (int rc = file_old_rule(target, flags, where, &old)) return rc;
        if (old.way == OLD_IN_PLACE) return copy_web_via_temp(source, target, flags, verify);
    }
    FileOutput out;
    if (int rc = file_output_open(&out, target, flags)) return rc;
    if (out.in_place) {
        file_output_abandon(&out);
        return copy_web_via_temp(source, target, flags, verify);
    }
    int rc = net_http_report(url_fetch_into(source, out.fd, flags), source, flags & FOPEN_QUIET);
    if (!rc && verify) {
        rc = net_verify_sum(source, out.tmp, 1);
        if (rc) print_failed_name(source, " not copied");
    }
    if (rc) {
        file_output_abandon(&out);
        return rc;
    }
    return file_output_commit(&out);
}

}  // namespace

int file_copy(const char* source, const char* target, int flags) {
    net_sticky_status = 0;
    flags |= FOPEN_WRITE;
    if (!file_is_web_name(source)) return file_copy_local(source, target, flags);
    return copy_web(source, target, flags, false);
}

int file_copy_checked(const char* source, const char* target, int flags) {
    if (!g_set.checksum || (flags & FOPEN_NOCHECK) || !file_is_web_name(source))
        return file_copy(source, target, flags);
    net_sticky_status = 0;
    return copy_web(source, target, flags | FOPEN_WRITE, true);
}

int file_copy_over(const char* source, const char* target, int flags) {
    const bool there = file_kind(target) != FILE_KIND_MISSING;
    return file_copy(source, target, (flags & ~FOPEN_APPEND) | FOPEN_OVER | (there ? FOPEN_REPLACE : 0));
}

int file_copy_local(const char* source, const char* target, int flags) {
    bool quiet = flags & FOPEN_QUIET;
    int base = flags & ~(FOPEN_WRITE | FOPEN_APPEND | FOPEN_REPLACE);
    char src[PATH_BUF];
    tok_copy_bounded(src, source, PATH_BUF);
    int in = file_open(src, base);
    if (in < 0) return -in;
    // The target is written whole: a failed or interrupted copy leaves no
    // partial target, and an old file stays whole until the copy is done;
    // an append is made in a copy of the old file.
    FileOutput out;
    const int how = (flags & FOPEN_APPEND) ? FOPEN_APPEND : FOPEN_WRITE | (flags & FOPEN_REPLACE);
    int rc = file_output_open(&out, target, base | how);
    if (rc) {
        file_close(in);
        return rc;
    }
    // A file appended in place to itself is read only up to its old end,
    // not on into the bytes this copy adds; one replaced in place by itself
    // is read from the copy kept of its old bytes, as it was emptied.
    const bool onto_itself = out.in_place && file_is_open_on(src, out.fd);
    if (onto_itself && !(how & FOPEN_APPEND)) {
        file_close(in);
        in = file_output_old_bytes(&out, base & FOPEN_TEXT);
        if (in < 0) {
            file_output_abandon(&out);
            return quiet ? 603 : file_error(603, src);
        }
    }
    long long left = onto_itself && (how & FOPEN_APPEND) ? out.old_size : -1;
    char block[COPY_BLOCK];
    for (;;) {
        if (sys_poll_step()) {
            rc = 1;
            break;
        }
        if (left == 0) break;
        long long n = file_read(in, block, left > 0 && left < COPY_BLOCK ? left : COPY_BLOCK);
        if (n < 0) {
            rc = quiet ? 603 : file_error(603, src);
            break;
        }
        if (n == 0) break;
        if (left > 0) left -= n;
        if (file_write(out.fd, block, n) != n) {
            rc = quiet ? 699 : file_error(699, target);
            break;
        }
    }
    file_close(in);
    if (rc) {
        file_output_abandon(&out);
        return rc;
    }
    return file_output_commit(&out);
}

// ---------------------------------------------------------------- names

bool file_is_web_name(const char* name) {
    if (std::strlen(name) < 4) return false;
    const char* p = name + 1;
    while (is_letter(*p)) ++p;
    return p > name + 1 && std::strncmp(p, "://", 3) == 0;
}

bool file_is_url(const char* name) {
    const char* p = name;
    while (is_letter(*p) || is_digit(*p) || *p == '-') ++p;
    return p > name && std::strncmp(p, "://", 3) == 0;
}

std::string file_url_sent_part(const char* name) {
    const char* scheme = std::strstr(name, "://");
    const char* fragment = scheme ? std::strchr(scheme + 3, '#') : nullptr;
    return fragment ? std::string(name, static_cast<size_t>(fragment - name)) : std::string(name);
}

bool file_is_absolute(const char* name) {
    if (file_is_url(name)) return true;
    if (name[0] == '/' || name[0] == '\\') return true;
    return is_letter(name[0]) && name[1] == ':' && (name[2] == '/' || name[2] == '\\');
}

char* file_path_join(char* out, const char* dir, const char* name) {
    if (!out) return out;
    if (!dir || !name) {
        copy_out(out, dir ? dir : name ? name : "");
        return out;
    }
    if (!*dir || !*name) {
        copy_out(out, *dir ? dir : name);
        return out;
    }
    std::string o = dir;
    const char* n = name;
    // An address climbs no higher than the "/" after its host: its scheme,
    // host and port are never cut (a ".." there stays at the top, as a
    // server takes it).
    size_t top = 0;
    if (file_is_url(dir)) {
        const size_t slash = o.find('/', o.find("://") + 3);
        top = slash == std::string::npos ? o.size() : slash + 1;
    }
    if (std::strlen(name) >= 3) {
        // Each leading "../" climbs one component of the directory.
        while (n[0] == '.' && n[1] == '.' && file_is_sep(n[2]) && !o.empty()) {
            n += 3;
            if (o.size() <= top) continue;
            size_t cut = std::string::npos;
            for (size_t i = o.size() - 1; i-- > (top ? top - 1 : 0);) {
                if (file_is_sep(o[i])) {
                    cut = i;
                    break;
                }
            }
            if (cut == std::string::npos) o.clear();
            else o.erase(cut + 1);
        }
    }
    if (o.empty() || !*n) {
        copy_out(out, o.empty() ? std::string(n) : o);
        return out;
    }
    // Addresses and local paths both take "/" between their parts here.
    if (o.back() != '/' && (file_is_url(dir) || o.back() != '\\')) o += '/';
    std::string rest = n;
    for (char& c : rest)
        if (file_is_sep(c)) c = '/';
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    copy_out(out, o + rest);
    return out;
}

void file_split_path(const char* path, char* dir, char* name) {
    std::string d;
    std::string n;
    std::string p = path ? path : "";
    if (file_is_url(p.c_str())) {
        if (!p.empty() && p.back() == '/') p.pop_back();
        size_t last = p.rfind('/');
        size_t scheme = p.find("://");
        if (last == std::string::npos || last <= scheme + 2) {
            d = p;
        } else {
            n = p.substr(last + 1);
            d = p.substr(0, last);
        }
    } else if (!p.empty()) {
        size_t start = (p.size() >= 2 && is_letter(p[0]) && p[1] == ':') ? 2 : 0;
        for (size_t i = start; i < p.size(); ++i)
            if (file_is_sep(p[i])) p[i] = '/';
        if (p == "/") {
            d = p;
        } else {
            if (p.back() == '/') p.pop_back();
            size_t last = p.rfind('/');
            if (last == std::string::npos || last < start) {
                if (start == 2) {
                    d = p.substr(0, 2);
                    n = p.substr(2);
                } else {
                    n = p;
                }
            } else {
                n = p.substr(last + 1);
                // A file in the root keeps the root as its directory.
                d = last == 0 ? std::string("/") : p.substr(0, last);
            }
        }
    }
    if (dir) copy_out(dir, d);
    if (name) copy_out(name, n);
}

const char* file_base_name(const char* name) {
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (file_is_sep(*p)) base = p + 1;
    return base;
}

char* file_strip_ext(char* name) {
    char* dot = std::strrchr(name, '.');
    if (dot && dot != name) *dot = 0;
    return name;
}

char* file_get_ext(char* buffer, const char* name, int n) {
    buffer[0] = 0;
    int len = static_cast<int>(std::strlen(name));
    if (len < 2) return buffer;
    int lowest = len - (n - 1);
    if (lowest < 1) lowest = 1;
    for (int i = len - 1; i >= lowest; --i) {
        if (name[i] == '.') {
            std::strcpy(buffer, name + i);
            break;
        }
    }
    return buffer;
}

bool file_is_text_ext(const char* name) {
    static const char* const TEXT_EXT[] = {".do",  ".ado", ".hlp", ".key", ".tut",
                                           ".raw", ".txt", ".dct", ".csv"};
    char ext[8];
    file_get_ext(ext, name, 5);
    for (const char* e : TEXT_EXT)
        if (std::strcmp(ext, e) == 0) return true;
    return false;
}

bool file_is_diskette(const char* name, int allow_quote) {
    const char* p = name;
    if (allow_quote && *p == '"') ++p;
    return std::strcmp(p, "DISKETTE") == 0;
}

void file_diskette_alias(char* name, int allow_quote) {
    // The root of the floppy drive, a drive this system does not have.
    if (file_is_diskette(name, allow_quote)) std::strcpy(name, "A:/");
}

void file_site_keyword(char* location, int size) {
    const char* p = location;
    if (*p == '"') ++p;
    if (std::strncmp(p, "ORVEX", 5) != 0 || (p[5] != 0 && p[5] != '/')) return;
    std::string s = std::string(NET_DEFAULT_SITE) + (p + 5);
    tok_copy_bounded(location, s.c_str(), size);
}
