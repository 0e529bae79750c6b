// Reading a Viewer page file through one block of lines, so that pages of any length are shown without loading them.
#pragma once
#include <cstddef>

#include "engine/limits.h"

// The page file is raw bytes; each line ends with LF (a CR before it is
// part of the text), and a last piece without LF is not a line. One
// 4096-byte block is held; a requested line is reached by stepping from
// whichever is nearest of the current line, the start and the end.
class PageReader {
public:
    static constexpr int BLOCK = 4096;
    // The characters of a line that are shown.
    static constexpr int SHOWN = 255;

    PageReader() = default;
    ~PageReader() { close(); }
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    // Opens a page file, counting its lines once; false when it cannot be
    // opened (the reader is then closed).
    bool open(const char* name);
    void close();
    bool is_open() const { return fd_ >= 0; }
    long long count() const { return count_; }
    // The page file's name (empty when none was opened).
    const char* name() const { return name_; }
    // Copies the first SHOWN characters of line n into out (SHOWN + 1
    // bytes), terminated; the length, 0 (an empty text) outside the page.
    int line(long long n, char* out);
    // Blocks read since the page was opened, the count included.
    long long blocks_read() const { return blocks_; }

private:
    bool held(long long off) const { return off >= buf_off_ && off < buf_off_ + held_; }
    void load(long long off);
    long long lf_after(long long off);
    long long lf_before(long long off);
    void rewind();
    void to_end();
    void next();
    void previous();

    int fd_ = -1;
    long long count_ = 0;
    long long size_ = 0;
    long long current_ = 0;    // the current line's index
    long long line_off_ = 0;   // where it starts in the file
    long long line_end_ = 0;   // where its LF is
    long long buf_off_ = 0;    // the file offset of the block's first byte
    int held_ = 0;             // bytes held in the block
    long long blocks_ = 0;
    char name_[PATH_BUF] = {};
    char block_[BLOCK];
};
