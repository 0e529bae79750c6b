// The debugbuf command: lists every record of the Results ring.
#include "engine/output.h"
#include "ui/common/results_buffer.h"
#include "ui/ui_cmds.h"

// The listing goes through the ordinary output while appends are ignored,
// so it reaches the log (or the batch log) and never the ring it lists.
int cmd_debugbuf(int) {
    const bool suppress = g_rbuf.suppress;
    g_rbuf.suppress = true;
    char chars[RBUF_LINE + 1];
    int pos = g_rbuf.head;
    for (int line = g_rbuf.first_line;; ++line) {
        int n = win_rbuf_read_text(pos, chars);
        if (n == -2) {
            pos = 0;
            n = win_rbuf_read_text(pos, chars);
        }
        if (n < 0) break;
        out_printf("line %d; len %d; |", line, n);
        out_text(chars);
        out_text("|\n");
        out_flush();
        pos += n + 4;
    }
    g_rbuf.suppress = suppress;
    return 0;
}
