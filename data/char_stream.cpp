// The buffered character stream through which infile reads free-format data.
#include "data/char_stream.h"

#include "engine/file_layer.h"
#include "engine/limits.h"
#include "engine/tokenizer.h"

namespace {

// Reads the next block; a short read closes the file (what came is still
// delivered).
void fill(CharStream* s) {
    s->cursor = 1;
    s->left = 0;
    if (s->fd < 0) return;
    const long long n = file_read(s->fd, s->room + 1, CS_BLOCK);
    if (n > 0) s->left = static_cast<int>(n);
    if (n < CS_BLOCK) cs_close(s);
}

int raw_next(CharStream* s) {
    if (s->left == 0) {
        fill(s);
        if (s->left == 0) return CS_END;
    }
    --s->left;
    return s->room[s->cursor++];
}

}  // namespace

int cs_open(CharStream* s, const char* name) {
    char opened[PATH_BUF];
    tok_copy_bounded(opened, name, PATH_BUF);
    s->left = 0;
    s->cursor = 1;
    s->fd = file_open(opened, 0);
    if (s->fd < 0) return 1;
    fill(s);
    return 0;
}

int cs_getc(CharStream* s) {
    const int c = raw_next(s);
    if (c != '\r') return c;
    // The LF of a CR LF pair may lie in the next block: the CR is used up,
    // so the buffer can be filled again at once.
    if (s->left == 0) fill(s);
    if (s->left > 0 && s->room[s->cursor] == '\n') {
        ++s->cursor;
        --s->left;
    }
    return '\n';
}

void cs_ungetc(int c, CharStream* s) {
    if (c == CS_END) return;
    --s->cursor;
    ++s->left;
    s->room[s->cursor] = static_cast<unsigned char>(c);
}

void cs_close(CharStream* s) {
    if (s->fd >= 0) file_close(s->fd);
    s->fd = -1;
}
