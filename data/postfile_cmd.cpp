// postfile, post and postclose: building a results dataset observation by observation.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_views.h"
#include "data/dataset.h"
#include "data/dta.h"
#include "data/expr.h"
#include "data/variables.h"
#include "engine/file_layer.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"

namespace {

// The buffer object's payload begins with this header: number of
// variables, observations per write ("every") and observations buffered
// (int32 each), the double flag (a byte), then what the writes check the
// file against: the size of the file as postfile made it (int64), the
// observations written to it (int32), and the length of the file name
// (int32). The buffered observations follow the header; the file name and
// its NUL follow them, so that any name the file layer takes fits.
constexpr int POST_HEADER = 272;
constexpr int POST_OFF_NVAR = 0;
constexpr int POST_OFF_EVERY = 4;
constexpr int POST_OFF_COUNT = 8;
constexpr int POST_OFF_DOUBLE = 12;
constexpr int POST_OFF_BASE = 16;
constexpr int POST_OFF_WRITTEN = 24;
constexpr int POST_OFF_NAME_LEN = 28;
// Variables of a results file: fewer than 800.
constexpr int POST_MAX_VARS = 799;
// Observations per write: the default holds about 12800 bytes of values.
constexpr int POST_EVERY_MAX = 32000;
constexpr int POST_EVERY_MIN = 2;
constexpr int POST_DEFAULT_BYTES = 12800;
constexpr const char* FORMAT_FLOAT = "%9.0g";
constexpr const char* FORMAT_DOUBLE = "%10.0g";
// The sizes of the descriptor fields a results file leaves empty.
constexpr int EXPANSION_END = 3;

struct PostHeader {
    int32_t nvar = 0;
    int32_t every = 0;
    int32_t count = 0;
    bool dbl = false;
    int64_t base = 0;       // bytes of header and descriptors
    int32_t written = 0;    // observations in the file
    std::string name;
    int value_size() const { return dbl ? 8 : 4; }
    int obs_size() const { return value_size() * nvar; }
    size_t name_offset() const { return POST_HEADER + static_cast<size_t>(obs_size()) * every; }
    long long payload() const { return static_cast<long long>(name_offset()) + name.size() + 1; }
};

void header_store(HeapObject* obj, const PostHeader& h) {
    unsigned char* p = mem_obj_payload(obj);
    const int32_t name_len = static_cast<int32_t>(h.name.size());
    std::memcpy(p + POST_OFF_NVAR, &h.nvar, 4);
    std::memcpy(p + POST_OFF_EVERY, &h.every, 4);
    std::memcpy(p + POST_OFF_COUNT, &h.count, 4);
    p[POST_OFF_DOUBLE] = h.dbl ? 1 : 0;
    std::memcpy(p + POST_OFF_BASE, &h.base, 8);
    std::memcpy(p + POST_OFF_WRITTEN, &h.written, 4);
    std::memcpy(p + POST_OFF_NAME_LEN, &name_len, 4);
    std::memcpy(p + h.name_offset(), h.name.c_str(), h.name.size() + 1);
}

void header_load(HeapObject* obj, PostHeader* h) {
    const unsigned char* p = mem_obj_payload(obj);
    int32_t name_len = 0;
    std::memcpy(&h->nvar, p + POST_OFF_NVAR, 4);
    std::memcpy(&h->every, p + POST_OFF_EVERY, 4);
    std::memcpy(&h->count, p + POST_OFF_COUNT, 4);
    h->dbl = p[POST_OFF_DOUBLE] != 0;
    std::memcpy(&h->base, p + POST_OFF_BASE, 8);
    std::memcpy(&h->written, p + POST_OFF_WRITTEN, 4);
    std::memcpy(&name_len, p + POST_OFF_NAME_LEN, 4);
    h->name.assign(reinterpret_cast<const char*>(p + h->name_offset()), static_cast<size_t>(name_len));
}

// Reads the variable names up to "using" (left as the next token); 0, 198
// for an invalid name or no "using", 103 for too many.
int read_names(std::vector<std::string>* names) {
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (!*t) return err_report(ERR_SYNTAX);
        if (std::strcmp(t, "using") == 0) break;
        if (int rc = var_check_name(t, 1)) return rc;
        names->emplace_back(t);
        if (static_cast<int>(names->size()) > POST_MAX_VARS) return err_report(ERR_TOO_MANY_VARS);
    }
    tok_unget();
    return 0;
}

// The descriptors of a results file after its header.
std::vector<unsigned char> descriptors(const std::vector<std::string>& names, bool dbl) {
    const size_t n = names.size();
    std::vector<unsigned char> b;
    b.insert(b.end(), n, dbl ? ST_DOUBLE : ST_FLOAT);
    for (const std::string& s : names) {
        unsigned char field[DTA_NAME_SIZE] = {};
        std::memcpy(field, s.data(), s.size() < DTA_NAME_SIZE - 1 ? s.size() : DTA_NAME_SIZE - 1);
        b.insert(b.end(), field, field + DTA_NAME_SIZE);
    }
    b.insert(b.end(), 2 * (n + 1), 0);   // an empty sort list
    for (size_t k = 0; k < n; ++k) {
        unsigned char field[DTA_FORMAT_SIZE] = {};
        std::strcpy(reinterpret_cast<char*>(field), dbl ? FORMAT_DOUBLE : FORMAT_FLOAT);
        b.insert(b.end(), field, field + DTA_FORMAT_SIZE);
    }
    b.insert(b.end(), n * DTA_NAME_SIZE, 0);       // no value labels
    b.insert(b.end(), n * DTA_VARLABEL_SIZE, 0);   // no variable labels
    b.insert(b.end(), EXPANSION_END, 0);
    return b;
}

int every_rule(int every, int nvar, bool dbl) {
    if (every < 0 || every > POST_EVERY_MAX) every = POST_DEFAULT_BYTES / ((dbl ? 8 : 4) * nvar);
    if (every < POST_EVERY_MIN) every = POST_EVERY_MIN;
    if (every > POST_EVERY_MAX) every = POST_EVERY_MAX;
    return every;
}

// Whether the file open on *fd is still the one this postfile writes: the
// header it wrote (into dh), with the count of observations written so
// far, and the size that goes with them. Another command may have replaced
// the file. A header the reader refuses closes the file (*fd becomes -1).
bool still_ours(int* fd, const PostHeader& h, DtaHeader* dh) {
    // A foreign file's header is not this command's to report on.
    const unsigned char level = g_out.level;
    g_out.level = LEVEL_SILENT;
    const int rc = dta_read_header(*fd, h.name.c_str(), dh);
    g_out.level = level;
    if (rc != 0) {
        *fd = -1;
        return false;
    }
    return dh->release == DTA_RELEASE_LAST && dh->nvar == h.nvar && dh->nobs == h.written &&
           file_size(*fd) == h.base + static_cast<long long>(h.written) * h.obs_size();
}

// Puts a results file back as it was after its last finished write: the
// observations of the failed write cut off and the header written again
// with the count of that write and without the append mark. Where even
// that fails the mark stays, and readers take the file as it was after the
// last finished write all the same. fd is open on the file, or -1.
void post_restore(const PostHeader& h, int fd, DtaHeader* dh) {
    if (fd < 0) fd = file_open_rw(h.name.c_str(), 0);
    if (fd < 0) return;
    file_write_checked_reset();
    dh->nobs = h.written;
    if (file_truncate(fd, h.base + static_cast<long long>(h.written) * h.obs_size()) == 0 &&
        file_seek(fd, 0, 0) == 0)
        dta_write_header(fd, dh);
    file_close(fd);
}

// Writes the buffered observations to the file: the header is marked as
// being appended to, the observations go at the end, then the header is
// written again with the new count and without the mark. A program stopped
// at any moment in between leaves a file that reads as it was after the
// last finished write. 0 or a return code after its message: a Break that
// came meanwhile is the caller's to report, since the observations are
// written and the postfile goes on. A file that is no longer the
// postfile's own is left alone; a write that fails (699) leaves the file
// holding the observations of the last finished write, and a note says how
// many those are.
int post_flush(PostHeader* h, HeapObject* obj) {
    const char* name = h->name.c_str();
    int fd = file_open_rw(name, 0);
    if (fd < 0) return file_error(603, name);
    DtaHeader dh;
    if (!still_ours(&fd, *h, &dh)) {
        if (fd >= 0) file_close(fd);
        OutStyleGuard style(STYLE_ERROR);
        file_msg_print(name, "was replaced since postfile opened it; observations not written");
        return 610;
    }
    const long long old_size = h->base + static_cast<long long>(h->written) * h->obs_size();
    const long long bytes = static_cast<long long>(h->count) * h->obs_size();
    file_write_checked_reset();
    const unsigned char mark = DTA_APPENDING;
    int failed = file_seek(fd, DTA_HEADER_MARK_AT, 0) != DTA_HEADER_MARK_AT || file_write_checked(fd, &mark, 1);
    if (!failed) failed = file_seek(fd, 0, 2) != old_size;
    if (!failed) failed = file_write_checked(fd, mem_obj_payload(obj) + POST_HEADER, bytes);
    if (!failed) {
        dh.nobs = h->written + h->count;
        failed = file_seek(fd, 0, 0) != 0 || dta_write_header(fd, &dh);
    }
    if (!failed && file_close(fd) != 0) {
        failed = 1;
        fd = -1;
    }
    if (failed) {
        post_restore(*h, fd, &dh);
        file_error(699, nullptr);
        char note[PATH_BUF + 64];
        std::snprintf(note, sizeof note, "(note: file %s holds %d observation%s)\n", name,
                      static_cast<int>(h->written), h->written == 1 ? "" : "s");
        out_text(note);
        return 699;
    }
    h->written += h->count;
    return 0;
}

// Frees the postfile's buffer object once its observations are written (or
// a failed write has ended the postfile): the buffered count is cleared
// first, so that the free writes nothing more.
void post_free(PostHeader& h, HeapObject* obj) {
    h.count = 0;
    header_store(obj, h);
    mem_obj_free(obj);
}

// Whenever a postfile's buffer object is freed with observations still in
// it (its program or do-file ended by an error or a Break, discard, the
// session's end), those observations are written first: what post accepted
// is never thrown away.
void post_release(HeapObject* obj) {
    PostHeader h;
    header_load(obj, &h);
    if (h.count > 0) post_flush(&h, obj);
}

[[maybe_unused]] const bool release_registered = (mem_obj_on_release(OBJ_POSTFILE, post_release), true);

// Finds the postfile named next on the line; the object, or null with the
// return code in rc (printed).
HeapObject* post_find(PostHeader* h, int* rc) {
    g_parsed.first = 1;
    g_parsed.last = g_ds.nobs;
    if (g_flags.by_state) {
        *rc = err_report(ERR_NOT_WITH_BY);
        return nullptr;
    }
    char name[TOKEN_SIZE];
    tok_copy_bounded(name, tok_next(TOK_STD), sizeof name);
    if ((*rc = var_check_name(name, 1)) != 0) return nullptr;
    HeapObject* obj = mem_obj_find(name, OBJ_POSTFILE);
    if (!obj) {
        out_styled(STYLE_ERROR, "post ");
        *rc = err_name(5, name);
        return nullptr;
    }
    header_load(obj, h);
    return obj;
}

// Ends a postfile after a failed post: what was buffered before is written
// (unless writing is what failed) and the buffer object is freed.
int post_fail(HeapObject* obj, int rc) {
    mem_obj_free(obj);
    return rc;
}

}  // namespace

int cmd_postfile(int) {
    char postname[TOKEN_SIZE];
    tok_copy_bounded(postname, tok_next(TOK_STD), sizeof postname);
    if (int rc = var_check_name(postname, 1)) return rc;
    // Every name is checked before any file is touched.
    std::vector<std::string> names;
    if (int rc = read_names(&names)) return rc;
    if (names.empty()) return err_report(ERR_TOO_FEW_VARS);
    g_accept.varlist = ACCEPT_NOT;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    const int replace = syn_opt_present("replace", 7, 0);
    PostHeader h;
    h.dbl = syn_opt_present("double", 1, 0) != 0;
    const int every = syn_opt_int("every", 1, -1);
    if (int rc = syn_opts_check()) return rc;
    h.nvar = static_cast<int32_t>(names.size());
    // A results file that use would refuse (a name given twice) is never begun.
    DtaDescriptors named;
    named.type.assign(names.size(), h.dbl ? ST_DOUBLE : ST_FLOAT);
    named.name.assign(names.size() * VAR_NAME_SIZE, 0);
    for (size_t k = 0; k < names.size(); ++k)
        tok_copy_bounded(named.name.data() + k * VAR_NAME_SIZE, names[k].c_str(), VAR_NAME_SIZE);
    if (int rc = dta_names_refuse(named, h.nvar, DTA_RELEASE_LAST)) return rc;
    h.every = every_rule(every, h.nvar, h.dbl);
    h.count = 0;

    char name[PATH_BUF];
    tok_copy_bounded(name, g_parsed.using_name, PATH_BUF);
    if (int rc = file_add_ext(name, "dta", PATH_BUF)) return rc;
    // Two postfiles writing one file would mix their observations.
    for (HeapObject* o = mem_obj_next(nullptr, nullptr, OBJ_POSTFILE, nullptr); o;
         o = mem_obj_next(o, nullptr, OBJ_POSTFILE, nullptr)) {
        PostHeader open;
        header_load(o, &open);
        if (open.name == name || file_same(open.name.c_str(), name)) {
            OutStyleGuard style(STYLE_ERROR);
            file_msg_print(name, "is already open for posting");
            return 603;
        }
    }
    h.name = name;
    HeapObject* obj = mem_obj_alloc(postname, OBJ_POSTFILE, h.nvar, static_cast<int>(h.payload()));
    if (!obj) return ERR_HEAP_FULL;
    // Stored at once: a buffer object freed from here on holds nothing to write.
    header_store(obj, h);

    FileOutput out;
    if (int rc = file_output_open(&out, name, FOPEN_WRITE | (replace ? FOPEN_REPLACE : 0))) {
        mem_obj_free(obj);
        return rc;
    }
    file_write_checked_reset();
    DtaHeader dh;
    dh.release = DTA_RELEASE_LAST;
    dh.nvar = static_cast<int16_t>(h.nvar);
    dh.nobs = 0;
    const std::vector<unsigned char> desc = descriptors(names, h.dbl);
    if (dta_write_header(out.fd, &dh) ||
        file_write_checked(out.fd, desc.data(), static_cast<long long>(desc.size()))) {
        file_output_abandon(&out);
        mem_obj_free(obj);
        return file_error(699, nullptr);
    }
    h.base = file_size(out.fd);
    if (int rc = file_output_commit(&out)) {
        mem_obj_free(obj);
        return rc;
    }
    header_store(obj, h);
    return 0;
}

int cmd_post(int) {
    PostHeader h;
    int rc = 0;
    HeapObject* obj = post_find(&h, &rc);
    if (!obj) return rc;
    if (h.count == h.every) {
        if ((rc = post_flush(&h, obj)) != 0) {
            post_free(h, obj);
            return rc;
        }
        h.count = 0;
        header_store(obj, h);
    }
    unsigned char* slot = mem_obj_payload(obj) + POST_HEADER + static_cast<size_t>(h.count) * h.obs_size();
    int taken = 0;
    for (const char* t = tok_next(TOK_STD); *t; t = tok_next(TOK_STD)) {
        if (taken == h.nvar) return post_fail(obj, err_report(ERR_SYNTAX));
        if (t[0] != '=') tok_set_input(g_tok.token_start);
        // Each value is taken before the next expression is compiled, so
        // every expression starts a fresh pool of constants.
        exp_literals_reset();
        CompiledExpr expr;
        if ((rc = exp_compile(&expr, EXP_KIND_NUMERIC, false, false)) != 0) return post_fail(obj, rc);
        // With no observation in memory only an expression that reads no
        // variable has a value.
        double x = MISSING;
        if (g_ds.nobs > 0 || exp_is_obs_invariant(&expr)) x = exp_eval_num(&expr, 1);
        dat_write_num(slot + static_cast<size_t>(taken) * h.value_size(), h.dbl ? ST_DOUBLE : ST_FLOAT, x);
        ++taken;
    }
    if (taken < h.nvar) return post_fail(obj, err_report(ERR_SYNTAX));
    ++h.count;
    header_store(obj, h);
    return g_interp.break_flag ? 1 : 0;
}

int cmd_postclose(int) {
    PostHeader h;
    int rc = 0;
    HeapObject* obj = post_find(&h, &rc);
    if (!obj) return rc;
    if (h.count > 0) rc = post_flush(&h, obj);
    post_free(h, obj);
    if (rc) return rc;
    if (*tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    return g_interp.break_flag ? 1 : 0;
}
