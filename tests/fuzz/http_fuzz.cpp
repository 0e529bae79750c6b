// Fuzz target: the HTTP client's response reader over arbitrary bytes from
// the server, with the body written to /dev/null.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "engine/output.h"
#include "engine/settings.h"
#include "net/http.h"
#include "net/http_wire.h"
#include "tests/fuzz/fuzz_data.h"

// What the server sends fits the socket pair's buffer, so it is written
// whole before the reader starts.
constexpr size_t HTTP_FUZZ_MAX = 60000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > HTTP_FUZZ_MAX) return 0;
    g_out.level = FUZZ_OUTPUT_OFF;
    g_set.timeout2 = 1;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    int sndbuf = static_cast<int>(2 * HTTP_FUZZ_MAX);
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(pair[1], data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    shutdown(pair[1], SHUT_WR);
    fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    HttpRequest* req = &g_http_request;
    net_http_init(req);
    req->socket = pair[0];
    req->fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    net_sticky_status = 0;
    net_read_response(req);
    close(req->fd);
    close(pair[0]);
    close(pair[1]);
    net_sticky_status = 0;
    return 0;
}
