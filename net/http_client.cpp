// HTTP client: one GET over a non-blocking TCP connection, straight to the
// server or through the proxy, with its host lookup, waits and traces.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/interp_state.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "net/http.h"
#include "net/http_wire.h"
#include "net/proxy.h"
#include "platform/platform.h"
#include "platform/socket.h"

// Carries out one web GET from start to end, and supplies the trace, wait and deadline helpers
// that the response reader shares. After net_http_init resets a request and the caller fills it
// in, net_http_get looks up the server or proxy, connects, sends the request line and headers, has
// net_read_response take the answer, and closes the socket. Waits run in short steps that check
// for a break, their own limit and the deadline of the whole transfer. A failure is kept in
// net_sticky_status, which makes later steps return at once, so it must be 0 before a transfer
// starts.
int net_host_lookups = 0;

namespace {

// The last host looked up successfully. Its address serves this many
// further transfers before the name is looked up again, so that a moved
// server is found without a restart.
constexpr int HOST_CACHE_REUSE = 20;
// An empty name marks the cache as holding nothing, whatever the address says.
struct HostCache {
    char name[HTTP_HOST_SIZE] = {};
    uint32_t address = 0;
    int reused = 0;
};
HostCache s_host_cache;

// Socket family, type and protocol as the traces show them.
constexpr int TRACE_AF_INET = 2, TRACE_SOCK_STREAM = 1;
constexpr unsigned TRACE_FIONBIO = 0x5421;

// Whole seconds, rounded down: 9999 ms counts as 9, so a limit of 10 is reached at 10000 ms.
int64_t elapsed_s(int64_t start_ms) { return (plat_monotonic_ms() - start_ms) / 1000; }

// When the transfer under way must end; 0 outside a transfer.
int64_t s_deadline_ms = 0;

// 0, or the resolver's error.
int lookup_host(const char* host, uint32_t* address) {
    // With a reuse limit of 20, the lookup serves its own transfer and the next 20 to the same
    // host; the one after that asks the resolver again.
    if (s_host_cache.name[0] && std::strcmp(s_host_cache.name, host) == 0 &&
        s_host_cache.reused < HOST_CACHE_REUSE) {
        ++s_host_cache.reused;
        *address = s_host_cache.address;
        return 0;
    }
    s_host_cache.reused = 0;
    ++net_host_lookups;
    int rc = plat_sock_resolve(host, address);
    if (rc) {
        // A failed lookup drops the entry, even one for another host, so no old address outlives
        // an error.
        s_host_cache.name[0] = 0;
        return rc;
    }
    tok_copy_bounded(s_host_cache.name, host, sizeof s_host_cache.name);
    s_host_cache.address = *address;
    return 0;
}

// The first failure must go through here: the steps that follow test net_sticky_status, not the
// return values of the steps before them.
int fail(int status) {
    net_sticky_status = status;
    return status;
}

void close_socket(int socket) {
    // A close on Linux never waits, and is not retried after EINTR (the
    // descriptor is gone by then).
    int rc = plat_sock_close(socket);
    net_trace("closesocket(%d) = %d\n", socket, rc);
    if (rc) net_trace("closesocket: SOCKET_ERROR: %d\n", plat_sock_error());
}

// 0 connected, NET_WAIT_FAILED, NET_WAIT_BREAK or NET_WAIT_TIMEOUT.
int connect_wait(int socket, uint32_t address, int port) {
    // On a non-blocking socket, connect normally reports "would block" while the connection is
    // still being made; only other errors are final.
    int rc = plat_sock_connect(socket, address, port);
    net_trace("connect(%d,%x,%d) = %d\n", socket, static_cast<unsigned>(address), 16, rc);
    if (rc == 0) return 0;
    int err = plat_sock_error();
    if (!plat_sock_would_block(err)) {
        net_trace("connect: SOCKET_ERROR: %d\n", err);
        return NET_WAIT_FAILED;
    }
    int64_t start = plat_monotonic_ms();
    for (;;) {
        int ready = plat_sock_wait(socket, true, NET_WAIT_MS);
        net_trace("select(%d,%x,%x,%x,%x) = %d\n", socket + 1, 0u, 1u, 0u, 0u, ready);
        if (ready < 0) {
            net_trace("select: SOCKET_ERROR: %d\n", plat_sock_error());
            return NET_WAIT_FAILED;
        }
        if (g_interp.break_flag) return NET_WAIT_BREAK;
        if (ready > 0) {
            // A socket also turns writable when its connection attempt has failed, so the pending
            // error tells the two apart. With the setting off, writability alone counts as
            // connected.
            if (!g_set.getsockopt) return 0;
            int pending = 0;
            int got = plat_sock_pending_error(socket, &pending);
            net_trace("getsockopt(%d,%d,%d,%x,%x) = %d\n", socket, 0xFFFF, 0x1007, 0u, 4u, got);
            if (got) {
                net_trace("getsockopt: SOCKET_ERROR: %d\n", plat_sock_error());
                return NET_WAIT_FAILED;
            }
            if (pending) {
                net_trace("select: SOCKET_ERROR: %d\n", pending);
                return NET_WAIT_FAILED;
            }
            return 0;
        }
        sys_poll_step();
        // Two limits apply: timeout1 for this connection, and the deadline of the whole transfer,
        // which may come first.
        if (elapsed_s(start) >= g_set.timeout1 || net_transfer_expired()) return NET_WAIT_TIMEOUT;
    }
}

// Opens a socket and connects it; 0 or a NetStatus.
int net_connect(int* socket, uint32_t address, int port, int report) {
    if (net_sticky_status) return net_sticky_status;
    out_status_line("opening connection (local)...");
    int s = plat_sock_open();
    net_trace("socket(%d,%d,%d) = %d\n", TRACE_AF_INET, TRACE_SOCK_STREAM, 0, s);
    if (s < 0) {
        if (report) net_trace("socket: SOCKET_ERROR: %d\n", plat_sock_error());
        return fail(NET_NO_SOCKET);
    }
    int rc = plat_sock_nonblock(s);
    net_trace("ioctlsocket(%d,%x,%x) = %d\n", s, TRACE_FIONBIO, 1u, rc);
    if (rc) {
        net_trace("could not set socket nonblocking\n");
        close_socket(s);
        return fail(NET_NONBLOCKING);
    }
    out_status_line("contacting host...");
    switch (connect_wait(s, address, port)) {
    // The caller owns the socket only on success. The other cases close it here and leave *socket
    // as it was.
    case 0: *socket = s; return 0;
    case NET_WAIT_BREAK: close_socket(s); return fail(NET_BREAK);
    case NET_WAIT_TIMEOUT: close_socket(s); return fail(NET_TIMEOUT);
    // The proxy has its own status so that the report can name it: net_http_report turns 18 into
    // code 663, and 4 into 677.
    default: close_socket(s); return fail(g_proxy.use_proxy ? NET_PROXY_CONNECT_FAILED : NET_CONNECT_FAILED);
    }
}

// The count sent, or a NET_WAIT_ value.
int send_wait(int socket, const char* data, int n) {
    int64_t start = plat_monotonic_ms();
    for (;;) {
        long rc = plat_sock_send(socket, data, static_cast<size_t>(n));
        net_trace("send(%d,%x,%d,%x) = %ld\n", socket, 0u, n, 0u, rc);
        if (rc >= 0) return static_cast<int>(rc);
        int err = plat_sock_error();
        if (!plat_sock_would_block(err)) {
            net_trace("send: SOCKET_ERROR: %d\n", err);
            return NET_WAIT_FAILED;
        }
        // start stays fixed over the retries, so timeout2 bounds the whole send and not each step.
        // A result of 0 means the send is tried again.
        int w = net_wait_step(socket, true, start, g_set.timeout2);
        if (w) return w;
    }
}

// Sends the whole text; 0 or a NetStatus. A partial send is a failure.
int send_text(int socket, const std::string& text) {
    if (net_sticky_status) return net_sticky_status;
    int n = static_cast<int>(text.size());
    int sent = send_wait(socket, text.data(), n);
    if (sent == n) return 0;
    net_trace("send failed with %d\n", sent);
    if (sent == NET_WAIT_TIMEOUT) return fail(NET_TIMEOUT);
    if (sent == NET_WAIT_BREAK) return fail(NET_BREAK);
    return fail(g_proxy.use_proxy ? NET_PROXY_SEND_REFUSED : NET_SEND_REFUSED);
}

// Checks the status before tracing, so that the trace shows no label for a send that is skipped.
// Only the label is traced, not the text, which may hold the proxy credentials.
int send_labelled(int socket, const char* label, const std::string& text) {
    if (net_sticky_status) return net_sticky_status;
    net_trace("%s", label);
    return send_text(socket, text);
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // The first vsnprintf, which only measures, uses up ap; the second pass needs its own copy.
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    // A formatting error gives a negative n and so an empty string.
    std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::vsnprintf(s.data(), s.size() + 1, fmt, copy);
    va_end(copy);
    return s;
}

// Sends the request line and the headers, each as one send; 0 or a NetStatus.
int net_send_request(HttpRequest* req) {
    if (net_sticky_status) return net_sticky_status;
    out_status_line("requesting link...");
    const bool proxy = g_proxy.use_proxy;
    int s = req->socket;
    std::string line = proxy ? format("GET http://%s:%d%s", req->host, req->port, req->path)
                             : format("GET %s", req->path);
    // The results of the sends are not tested here: after a failure the remaining calls do
    // nothing, and the status is returned at the end.
    send_labelled(s, "send 1:\n", line + " HTTP/1.0\r\n");
    if (proxy && g_proxy.use_auth) {
        std::string credentials = std::string(g_proxy.user) + ":" + g_proxy.password;
        send_labelled(s, "send proxyauth:\n",
                      "Proxy-Authorization: Basic " + net_base64(credentials) + "\r\n");
    }
    send_labelled(s, "send 2:\n", proxy ? "Proxy-Connection: Keep-Alive\r\n" : "Connection: Keep-Alive\r\n");
    send_labelled(s, "send 3:\n", format("User-Agent: Orvex/%d.%d (%s)\r\n", 6, 0, "Windows 98/95/NT"));
    // Names the target server, even when the connection goes to the proxy.
    send_labelled(s, "send 4:\n", format("Host: %s:%d\r\n", req->host, req->port));
    send_labelled(s, "send 5:\n", "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n");
    // The empty line ends the headers; without it the server would go on waiting for more.
    send_labelled(s, "send 6:\n", "\r\n");
    if (!net_sticky_status) net_trace("sends complete:\n");
    return net_sticky_status;
}

// One GET: the host looked up, the connection, the request and the
// response; 0 or a NetStatus.
int http_get(HttpRequest* req, int report) {
    out_status_line("looking up host...");
    const bool proxy = g_proxy.use_proxy;
    const char* host = proxy ? g_proxy.host : req->host;
    int port = proxy ? g_proxy.port : req->port;
    uint32_t address = 0;
    int err = lookup_host(host, &address);
    if (err) {
        net_trace("gethostbyname: error %d\n", err);
        out_status_line(nullptr);
        return fail(proxy ? NET_PROXY_NOT_FOUND : NET_HOST_NOT_FOUND);
    }
    int status = net_connect(&req->socket, address, port, report);
    if (status) {
        out_status_line(nullptr);
        return status;
    }
    status = net_send_request(req);
    if (!status) status = net_read_response(req);
    out_status_line(nullptr);
    // Reached after success and failure alike once connected. The connection is not kept for
    // another transfer, despite the Keep-Alive header.
    close_socket(req->socket);
    req->socket = -1;
    return status;
}

}  // namespace

// Text beyond 511 characters is cut. With debug off nothing is formatted, but the caller's
// arguments are still evaluated.
void net_trace(const char* fmt, ...) {
    if (!g_set.debug) return;
    va_list ap;
    va_start(ap, fmt);
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    out_hyper_plain(text);
}

bool net_transfer_expired() { return s_deadline_ms && plat_monotonic_ms() >= s_deadline_ms; }

// One step of a wait: 0 tells the caller to retry its send or receive. start_ms must be when the
// whole wait began, or the limit would never be reached.
int net_wait_step(int socket, bool write, int64_t start_ms, int limit) {
    if (sys_poll_step()) return NET_WAIT_BREAK;
    if (elapsed_s(start_ms) >= limit || net_transfer_expired()) return NET_WAIT_TIMEOUT;
    // The result is not needed, because the caller's retry shows whether the socket is ready or
    // has failed.
    plat_sock_wait(socket, write, NET_WAIT_MS);
    return 0;
}

std::string net_base64(std::string_view text) {
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((text.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for texts shorter than two bytes.
    // The casts to unsigned char keep bytes above 127 from spreading sign bits over their
    // neighbours.
    for (; i + 2 < text.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(text[i]) << 16 | static_cast<unsigned char>(text[i + 1]) << 8 |
                     static_cast<unsigned char>(text[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out += ALPHABET[(v >> k) & 63];
    }
    size_t rest = text.size() - i;
    // One or two bytes are left over, padded with zero bits: "M" (0x4D) gives the indexes 19 and
    // 16, hence "TQ==", and "Ma" gives "TWE=".
    if (rest) {
        unsigned v = static_cast<unsigned char>(text[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(text[i + 1]) << 8;
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += rest == 2 ? ALPHABET[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void net_host_cache_clear() { s_host_cache.name[0] = 0; }

// Call this before filling in the request, since it overwrites every field. It also empties the
// receive buffer and clears end_of_data, which would otherwise end the next response at once. A
// file or socket still open in the request is not closed.
int net_http_init(HttpRequest* request) {
    *request = HttpRequest{};
    // The platform's sockets need no start-up, so this cannot fail.
    return NET_OK;
}

int net_http_get(HttpRequest* req, int report) {
    if (g_set.debug) report = 1;
    // The deadline covers lookup, connection, request and response together. It is a single shared
    // value, so transfers must not nest: the inner one would clear the outer one's deadline.
    s_deadline_ms = plat_monotonic_ms() + int64_t{1000} * g_set.timeout3;
    int status = http_get(req, report);
    s_deadline_ms = 0;
    return status;
}

