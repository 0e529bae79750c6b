// Reading a Viewer page file through one block of lines, so that pages of any length are shown without loading them.
#include "ui/common/page_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/file_layer.h"

namespace {
// Stepping back loads the block so that it still holds the text shown of
// the line the step starts from.
constexpr int KEEP_AHEAD = PageReader::SHOWN + 1;
}  // namespace

bool PageReader::open(const char* name) {
    close();
    std::snprintf(name_, sizeof name_, "%s", name);
    char path[PATH_BUF];
    std::snprintf(path, sizeof path, "%s", name);
    const int fd = file_open(path, FOPEN_QUIET);
    if (fd < 0) return false;
    fd_ = fd;
    blocks_ = 0;
    count_ = 0;
    size_ = 0;
    for (;;) {
        const long long n = file_read(fd_, block_, BLOCK);
        if (n <= 0) break;
        ++blocks_;
        size_ += n;
        count_ += std::count(block_, block_ + n, '\n');
    }
    rewind();
    return true;
}

void PageReader::close() {
    if (fd_ >= 0) file_close(fd_);
    fd_ = -1;
    count_ = size_ = current_ = line_off_ = line_end_ = buf_off_ = 0;
    held_ = 0;
}

void PageReader::load(long long off) {
    off = std::clamp(off, 0LL, size_);
    held_ = 0;
    buf_off_ = off;
    if (file_seek(fd_, off, 0) != off) return;
    const long long n = file_read(fd_, block_, BLOCK);
    held_ = n > 0 ? static_cast<int>(n) : 0;
    ++blocks_;
}

// The offset of the first LF at or after off; size_ when there is none.
long long PageReader::lf_after(long long off) {
    while (off < size_) {
        if (!held(off)) load(off);
        if (!held(off)) return size_;
        const char* from = block_ + (off - buf_off_);
        const void* lf = std::memchr(from, '\n', static_cast<size_t>(buf_off_ + held_ - off));
        if (lf) return buf_off_ + (static_cast<const char*>(lf) - block_);
        off = buf_off_ + held_;
    }
    return size_;
}

// The offset of the last LF before off; -1 when there is none.
long long PageReader::lf_before(long long off) {
    while (off > 0) {
        if (!held(off - 1)) load(std::max(0LL, off + KEEP_AHEAD - BLOCK));
        if (!held(off - 1)) return -1;
        const char* lo = block_;
        for (const char* p = block_ + (off - buf_off_); p > lo;)
            if (*--p == '\n') return buf_off_ + (p - block_);
        off = buf_off_;
    }
    return -1;
}

void PageReader::rewind() {
    current_ = 0;
    line_off_ = 0;
    line_end_ = count_ > 0 ? lf_after(0) : 0;
}

void PageReader::to_end() {
    if (count_ == 0) return rewind();
    line_end_ = lf_before(size_);
    line_off_ = lf_before(line_end_) + 1;
    current_ = count_ - 1;
}

void PageReader::next() {
    line_off_ = line_end_ + 1;
    line_end_ = lf_after(line_off_);
    ++current_;
}

void PageReader::previous() {
    line_end_ = line_off_ - 1;
    line_off_ = lf_before(line_end_) + 1;
    --current_;
}

int PageReader::line(long long n, char* out) {
    out[0] = '\0';
    if (fd_ < 0 || n < 0 || n >= count_) return 0;
    const long long d = n > current_ ? n - current_ : current_ - n;
    if (d > n) rewind();
    else if (d > count_ - n) to_end();
    while (current_ < n) next();
    while (current_ > n) previous();
    const int len = static_cast<int>(std::min<long long>(line_end_ - line_off_, SHOWN));
    if (len > 0 && !(held(line_off_) && held(line_off_ + len - 1))) load(line_off_);
    const int k = std::max(0, std::min(len, static_cast<int>(buf_off_ + held_ - line_off_)));
    if (k > 0) std::memcpy(out, block_ + (line_off_ - buf_off_), static_cast<size_t>(k));
    out[k] = '\0';
    return k;
}
