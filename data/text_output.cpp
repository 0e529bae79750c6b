// Buffered writing of text files through the whole-file writer.
#include "data/text_output.h"

#include "engine/limits.h"

namespace {

// A line end, or the byte 26 that ends the data for the text readers.
bool ends_line(char c) { return c == '\r' || c == '\n' || c == 26; }
// A tab counts here but not in ends_line, so text_value_quote still accepts a text holding one.
bool breaks_line(char c) { return ends_line(c) || c == '\t'; }

}  // namespace

bool text_label_fits_line(const char* label) {
    for (const char* p = label; *p; ++p)
        if (breaks_line(*p)) return false;
    return true;
}

char* text_label_for_line(char* label) {
    for (char* p = label; *p; ++p)
        if (breaks_line(*p)) *p = ' ';
    return label;
}

int text_value_quote(const char* text) {
    bool dq = false, sq = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '"') dq = true;
        else if (*p == '\'') sq = true;
        else if (ends_line(*p)) return -1;
    }
    // Without a double quote inside, apostrophes do no harm: it's gets double quotes, 5" gets
    // apostrophes, and 5'2" gets 0.
    if (!dq) return '"';
    return sq ? 0 : '\'';
}

int text_output_open(TextOutput* out, const char* name, int replace) {
    out->buf.resize(TEXT_OUTPUT_BLOCK);
    out->used = 0;
    out->failed = false;
    return file_output_open(&out->file, name, FOPEN_WRITE | (replace ? FOPEN_REPLACE : 0));
}

void text_output_flush(TextOutput* out) {
    if (out->used > 0 && !out->failed) {
        const long long n = static_cast<long long>(out->used);
        // A short write counts as a failure too, and failed then stays set until the next open.
        out->failed = file_write(out->file.fd, out->buf.data(), n) != n;
    }
    // Emptied even after a failure: text_output_put copies to offset used right after flushing and
    // would otherwise run past the buffer.
    out->used = 0;
}

int text_output_finish(TextOutput* out) {
    // The last block must be written before failed is tested, or its loss would be committed.
    text_output_flush(out);
    if (out->failed) return text_output_abandon(out, 699);
    return file_output_commit(&out->file);
}

int text_output_abandon(TextOutput* out, int rc) {
    file_output_abandon(&out->file);
    if (rc == 699) file_error(699, nullptr);
    return rc;
}
