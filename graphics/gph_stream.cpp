// The graph record stream: the .gph file writer and the stream decoder.
#include "graphics/gph_stream.h"

#include <cstring>
#include <new>

#include "engine/file_layer.h"

GphFileWriter* gph_file_new(int fd) {
    auto* w = new (std::nothrow) GphFileWriter;
    if (w) w->fd = fd;
    return w;
}

void gph_file_flush(GphFileWriter* w) {
    if (!w || w->count == 0) return;
    // A failed write is remembered; the command that opened the file
    // learns of it when the writer is freed.
    if (!w->failed && file_write(w->fd, w->buffer, w->count) != w->count) w->failed = true;
    w->count = 0;
}

void gph_file_put_byte(GphFileWriter* w, int byte) {
    if (!w) return;
    if (w->count >= GPH_FILE_BUF) gph_file_flush(w);
    w->buffer[w->count++] = static_cast<unsigned char>(byte);
}

void gph_file_put_bytes(GphFileWriter* w, const void* bytes, int n) {
    if (!w || n <= 0) return;
    if (w->count + n >= GPH_FILE_BUF) gph_file_flush(w);
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (n > GPH_FILE_BUF) {   // longer than the buffer: straight through
        if (!w->failed && file_write(w->fd, p, GPH_FILE_BUF) != GPH_FILE_BUF) w->failed = true;
        p += GPH_FILE_BUF;
        n -= GPH_FILE_BUF;
    }
    if (w->count + n > GPH_FILE_BUF) gph_file_flush(w);
    std::memcpy(w->buffer + w->count, p, n);
    w->count += n;
}

void gph_file_put_word(GphFileWriter* w, int value) {
    unsigned char two[2] = {static_cast<unsigned char>(value & 0xFF),
                            static_cast<unsigned char>((value >> 8) & 0xFF)};
    gph_file_put_bytes(w, two, 2);
}

bool gph_file_free(GphFileWriter* w) {
    if (!w) return true;
    gph_file_flush(w);
    const bool ok = !w->failed;
    delete w;
    return ok;
}

// ---------------------------------------------------------------- decoder

int gph_record_words(int code) {
    switch (code) {
    case GPH_REC_PAGE:
    case GPH_REC_TEXT_SIZE: return 2;
    case GPH_REC_END:
    case GPH_REC_PEN: return 0;
    case GPH_REC_LINE:
    case GPH_REC_BOX:
    case GPH_REC_CLEAR: return 4;
    case GPH_REC_TEXT: return 2;
    case GPH_REC_PIE: return 5;
    default: break;
    }
    if (code >= 0x50 && code <= 0x5F) return 3;
    return 2;
}

namespace {

bool get_byte(GphDecoder* d, int* out) {
    int c = d->get(d->context);
    if (c < 0) return false;
    *out = c & 0xFF;
    return true;
}

bool get_word(GphDecoder* d, int* out) {
    int a = 0, b = 0;
    if (!get_byte(d, &a) || !get_byte(d, &b)) return false;
    int u = d->swap ? (a << 8 | b) : (b << 8 | a);
    *out = static_cast<int16_t>(static_cast<uint16_t>(u));
    return true;
}

bool get_words(GphDecoder* d, GphRecord* r, int n) {
    for (int i = 0; i < n; ++i)
        if (!get_word(d, &r->v[i])) return false;
    return true;
}

}  // namespace

int gph_mem_get(void* source) {
    auto* s = static_cast<GphMemSource*>(source);
    return s->pos < s->size ? s->data[s->pos++] : -1;
}

int gph_decode_begin(GphDecoder* d, GphByteFn get, void* context, GphRecord* page) {
    d->get = get;
    d->context = context;
    d->swap = false;
    *page = GphRecord{};
    int h[4] = {};
    for (int& x : h)
        if (!get_byte(d, &x)) return GPH_DEC_BAD_HEADER;
    if (h[0] != 0x81 || h[1] != 0x84 || h[2] != 0x01) return GPH_DEC_BAD_HEADER;
    d->swap = h[3] != GPH_ORDER_LOW_FIRST;
    int code = 0;
    if (!get_byte(d, &code) || code != GPH_REC_PAGE) return GPH_DEC_BAD_HEADER;
    page->code = GPH_REC_PAGE;
    return get_words(d, page, 2) ? GPH_DEC_RECORD : GPH_DEC_SHORT;
}

int gph_decode_next(GphDecoder* d, GphRecord* r) {
    r->code = 0;
    r->text[0] = 0;
    int code = 0;
    if (!get_byte(d, &code)) return GPH_DEC_END;
    r->code = code;
    switch (code) {
    case GPH_REC_END: return GPH_DEC_END;
    case GPH_REC_PAGE:
    case GPH_REC_TEXT_SIZE:
        return get_words(d, r, 2) ? GPH_DEC_RECORD : GPH_DEC_SHORT;
    case GPH_REC_LINE:
    case GPH_REC_BOX:
        return get_words(d, r, 4) && get_byte(d, &r->b[0]) ? GPH_DEC_RECORD : GPH_DEC_SHORT;
    case GPH_REC_CLEAR:
        return get_words(d, r, 4) ? GPH_DEC_RECORD : GPH_DEC_SHORT;
    case GPH_REC_PIE:
        return get_words(d, r, 5) && get_byte(d, &r->b[0]) ? GPH_DEC_RECORD : GPH_DEC_SHORT;
    case GPH_REC_PEN:
        return get_byte(d, &r->b[0]) ? GPH_DEC_RECORD : GPH_DEC_SHORT;
    case GPH_REC_TEXT: {
        int align = 0;
        if (!get_words(d, r, 2) || !get_byte(d, &r->b[0]) || !get_byte(d, &align) ||
            !get_byte(d, &r->b[2]))
            return GPH_DEC_SHORT;
        r->b[1] = static_cast<int8_t>(align);
        const int n = r->b[2];
        for (int i = 0; i < n; ++i) {
            int ch = 0;
            if (!get_byte(d, &ch)) {
                r->text[i] = 0;
                return GPH_DEC_SHORT;
            }
            r->text[i] = static_cast<char>(ch);
        }
        r->text[n] = 0;   // the record's own NUL, or one of ours when it lacks it
        return GPH_DEC_RECORD;
    }
    case GPH_REC_HEADER: {
        // A header inside a stream: the two bytes that follow must continue it.
        int a = 0, b = 0, order = 0;
        if (!get_byte(d, &a) || !get_byte(d, &b) || !get_byte(d, &order)) return GPH_DEC_SHORT;
        r->b[0] = order;
        return a == 0x84 && b == 0x01 ? GPH_DEC_RECORD : GPH_DEC_BAD_HEADER;
    }
    default: break;
    }
    if ((code >= 0x20 && code <= 0x26) || (code >= 0x50 && code <= 0x56))
        return get_words(d, r, gph_record_words(code)) ? GPH_DEC_RECORD : GPH_DEC_SHORT;
    // A code outside the table is judged by itself, before its operands: it
    // is unknown even where the input ends inside them. Its operands are read
    // by the replay's count, so a reader that chooses to go on stays in step.
    get_words(d, r, gph_record_words(code));
    return GPH_DEC_UNKNOWN;
}
