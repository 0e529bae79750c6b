// Buffered writing of text files through the whole-file writer.
#include "data/text_output.h"

#include "engine/limits.h"

namespace {

bool breaks_line(char c) { return c == '\r' || c == '\n' || c == '\t' || c == 26; }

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

int text_output_open(TextOutput* out, const char* name, int replace) {
    out->buf.resize(TEXT_OUTPUT_BLOCK);
    out->used = 0;
    out->failed = false;
    return file_output_open(&out->file, name, FOPEN_WRITE | (replace ? FOPEN_REPLACE : 0));
}

void text_output_flush(TextOutput* out) {
    if (out->used > 0 && !out->failed) {
        const long long n = static_cast<long long>(out->used);
        out->failed = file_write(out->file.fd, out->buf.data(), n) != n;
    }
    out->used = 0;
}

int text_output_finish(TextOutput* out) {
    text_output_flush(out);
    if (out->failed) return text_output_abandon(out, 699);
    return file_output_commit(&out->file);
}

int text_output_abandon(TextOutput* out, int rc) {
    file_output_abandon(&out->file);
    if (rc == 699) file_error(699, nullptr);
    return rc;
}
