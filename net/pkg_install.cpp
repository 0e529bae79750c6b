// net install and net get: every file of a package is downloaded and
// checked against what is already there before anything is written.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/path_parts.h"
#include "engine/programs.h"
#include "engine/sysdir.h"
#include "engine/tempfiles.h"
#include "engine/text_file.h"
#include "net/net_site.h"
#include "net/pkg_show.h"
#include "net/pkg_trk.h"
#include "engine/front_end.h"

namespace {

void say(const std::string& text) { out_hyper_text(text.c_str()); }

// One file of the package on its way in.
struct Incoming {
    std::string source;   // the file at the site
    std::string name;     // the name it is installed under
    std::string temp;     // the downloaded copy
    std::string dest;     // where it goes
    bool install = false; // an installation file (else ancillary)
    bool same = false;    // the destination holds it already
};

// The name a package file is installed under: its last part (by the file
// layer's one rule, the joiner's) in lower case, when that is a plain name;
// empty otherwise.
std::string install_name(const char* file) {
    std::string name = file_plain_part(file);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// 0 when the files hold the same bytes, 1 when they differ, or the code of
// a file that cannot be opened.
int compare_files(const char* a, const char* b) {
    char pa[PATH_BUF], pb[PATH_BUF];
    std::snprintf(pa, sizeof pa, "%s", a);
    std::snprintf(pb, sizeof pb, "%s", b);
    int fa = file_open(pa, FOPEN_LOCAL);
    if (fa < 0) return -fa;
    int fb = file_open(pb, FOPEN_LOCAL);
    if (fb < 0) {
        file_close(fa);
        return -fb;
    }
    int result = 0;
    static char ba[65536], bb[65536];
    for (;;) {
        long long na = file_read(fa, ba, sizeof ba), nb = file_read(fb, bb, sizeof bb);
        if (na != nb || (na > 0 && std::memcmp(ba, bb, static_cast<size_t>(na)) != 0)) {
            result = 1;
            break;
        }
        if (na <= 0) break;
    }
    file_close(fa);
    file_close(fb);
    return result;
}

// Downloads every file of the package from the site into temporary
// copies; 0 or the code of the first that could not be copied.
int download(const char* site, std::vector<Incoming>& files) {
    for (Incoming& f : files) {
        win_poll();
        if (g_interp.break_flag) return 1;
        char temp[PATH_BUF];
        file_next_temp_name(temp);
        if (int rc = net_copy_from_site(site, f.source.c_str(), temp, 0)) {
            say("could not copy ");
            out_hyper_emph(out_hyper_literal(f.source).c_str());
            say("\n");
            return rc;
        }
        f.temp = temp;
        if (file_is_text_ext(f.name.c_str())) {
            char text[PATH_BUF];
            file_next_temp_name(text);
            if (int rc = file_copy_text(temp, text, true)) return rc;
            f.temp = text;
        }
    }
    return 0;
}

// Lists the destinations that differ; 0, 602 when they may not be
// replaced, or the code of a file that cannot be compared.
int conflicts(std::vector<Incoming>& files, bool replace, const char* pkg_name) {
    // A folder where a file should go is no file that can be written: it
    // refuses the whole package before anything is compared or written.
    for (const Incoming& f : files)
        if (int rc = net_refuse_folder(f.dest.c_str())) return rc;
    bool listed = false;
    for (Incoming& f : files) {
        if (file_kind(f.dest.c_str()) == FILE_KIND_MISSING) continue;
        int cmp = compare_files(f.temp.c_str(), f.dest.c_str());
        if (cmp > 1) return cmp;
        if (cmp == 0) {
            f.same = true;
            continue;
        }
        if (!listed) {
            say(replace ? "\nthe following files will be replaced:\n"
                        : "\nthe following files already exist and are different:\n");
            listed = true;
        }
        out_hyper_blanks(4);
        if (replace) {
            out_hyper_emph(out_hyper_literal(f.dest).c_str());
            say("\n");
        } else if (out_hyper_to_page() && !std::strpbrk(f.dest.c_str(), "@!\"")) {
            say("@ado:dir, find(\"" + f.name + "\")!" + f.dest + "@\n");
        } else {
            say(out_hyper_literal(f.dest) + "\n");
        }
    }
    if (listed) say("\n");
    if (!listed || replace) return 0;
    say("no files installed or copied\n");
    if (out_hyper_to_page()) {
        const std::string name(pkg_name);
        say("\nPossible things to do:\n\n");
        say("    1.  @back:!Forget it@\n");
        say("        (best choice if any of the above files were written by you and just\n");
        say("        happen to have the same name or you do not want the originals changed)\n\n");
        say("    2.  @ado:dir, find(\"" + name + "\")!Look for an already-installed package of the same name@\n");
        say("        (which you might then choose to uninstall)\n\n");
        say("    3.  Search installed packages for the duplicate file(s) by clicking\n");
        say("        on the file names above\n\n");
        say("    4.  @net:install " + name + ", replace!Force installation replacing already-installed files@\n");
        say("        (if this is an update, this would be a safe choice; you will end\n");
        say("        up with the original and the update apparently installed, but it\n");
        say("        doesn't matter; you can even uninstall the original later)\n\n");
    }
    return 602;
}

// Creates a directory with the default mode when it is missing; 0, or the
// refusal of a folder that is a symbolic link (it would carry the files
// elsewhere).
int ensure_dir(const char* dir) {
    if (int rc = net_refuse_link(dir)) return rc;
    if (file_kind(dir) == FILE_KIND_MISSING) file_mkdir(dir, 0);
    return 0;
}

// The folder an installation file goes into: its letter folder of the ado
// folder, or the ado folder itself for a name that has none.
std::string letter_dir(const char* ado_dir, const std::string& name) {
    char letter[PATH_BUF];
    file_path_join(letter, ado_dir, net_letter_folder(name).c_str());
    return letter;
}

// The ado folder and its parent, created when missing; 0 or a code.
int prepare_ado_dir(const char* ado_dir) {
    char parent[PATH_BUF];
    file_split_path(ado_dir, parent, nullptr);
    if (int rc = ensure_dir(parent)) return rc;
    return ensure_dir(ado_dir);
}

// The letter folders of the files to install and the folder of ancillary
// files; 0 or a code.
int prepare_dirs(const std::vector<Incoming>& files, const char* ado_dir, const char* other_dir) {
    bool installs = false, ancillary = false;
    for (const Incoming& f : files) {
        if (f.same) continue;
        (f.install ? installs : ancillary) = true;
    }
    if (installs) {
        for (const Incoming& f : files) {
            if (!f.install || f.same) continue;
            const std::string letter = letter_dir(ado_dir, f.name);
            if (int rc = ensure_dir(letter.c_str())) return rc;
            if (int rc = file_dir_writable(letter.c_str(), true)) return rc;
        }
    }
    if (ancillary) {
        char cwd[PATH_BUF] = ".";
        if (int rc = file_dir_writable(other_dir[0] ? other_dir : cwd, true)) return rc;
    }
    return 0;
}

int put_in_place(const Incoming& f) { return file_copy_over(f.temp.c_str(), f.dest.c_str(), FOPEN_PUBLIC); }

// The record of the package in orvex.trk: its description and installation
// files under the paths they are installed at.
int trk_entry(const PackageDesc& pkg, const std::vector<Incoming>& files, PackageDesc* entry) {
    net_pkg_clear(entry);
    entry->site = net_pkg_store(entry, pkg.site_text());
    entry->name = net_pkg_store(entry, pkg.name_text());
    std::snprintf(entry->date, sizeof entry->date, "%s", pkg.date);
    for (int i = 0; i < pkg.desc_count; ++i) {
        int ref = net_pkg_store(entry, pkg.desc(i));
        if (ref < 0) return err_report(ERR_PACKAGE_TOO_LONG);
        entry->descs[entry->desc_count++] = ref;
    }
    if (entry->site < 0 || entry->name < 0) return err_report(ERR_PACKAGE_TOO_LONG);
    for (const Incoming& f : files) {
        if (!f.install) continue;
        char path[PATH_BUF];
        net_trk_file_path(path, sizeof path, f.name.c_str());
        int ref = net_pkg_store(entry, path);
        if (ref < 0) return err_report(ERR_PACKAGE_TOO_LONG);
        entry->files[entry->file_count++] = ref;
    }
    return 0;
}

int install_files(const PackageDesc& pkg, const std::vector<Incoming>& files, const char* ado_dir) {
    PackageDesc entry;
    if (int rc = trk_entry(pkg, files, &entry)) return rc;
    const int saved_break = g_interp.break_enabled;
    g_interp.break_enabled = 0;
    say("installing into ");
    out_hyper_emph(out_hyper_literal(ado_dir).c_str());
    say("...\n");
    out_flush();
    // Under the lock the letter folders are looked at once more: none may
    // have become a link since they were prepared.
    int rc = 0;
    for (const Incoming& f : files)
        if (!rc && f.install && !f.same) rc = net_refuse_link(letter_dir(ado_dir, f.name).c_str());
    if (!rc) rc = net_trk_add(ado_dir, &entry);
    for (const Incoming& f : files) {
        if (rc) break;
        if (f.install && !f.same) rc = put_in_place(f);
    }
    g_interp.break_enabled = saved_break;
    if (rc) return rc;
    say("installation complete.\n");
    out_flush();
    return 0;
}

int copy_ancillary(const std::vector<Incoming>& files, const char* other_dir) {
    say("\ncopying into ");
    out_hyper_emph(other_dir[0] ? out_hyper_literal(other_dir).c_str() : "current directory");
    say("...\n");
    const int saved_break = g_interp.break_enabled;
    g_interp.break_enabled = 0;
    int rc = 0;
    for (const Incoming& f : files) {
        if (f.install) continue;
        out_hyper_blanks(6);
        if (f.same) {
            say("skipping ");
            out_hyper_emph(out_hyper_literal(f.name).c_str());
            say(" (already exists and the same)\n");
            continue;
        }
        say("copying  ");
        out_hyper_emph(out_hyper_literal(f.name).c_str());
        say("\n");
        if ((rc = put_in_place(f)) != 0) break;
    }
    g_interp.break_enabled = saved_break;
    if (rc) return rc;
    say("ancillary files successfully copied.\n");
    return 0;
}

// Installs and copies the files that are not there yet; 0 or a code.
int put_files(const PackageDesc& pkg, const std::vector<Incoming>& files, const char* ado_dir,
              const char* other_dir) {
    bool work = false;
    for (const Incoming& f : files) work = work || !f.same;
    if (!work) {
        say("all files already exist and are up-to-date.\n");
        return 0;
    }
    if (int rc = prepare_dirs(files, ado_dir, other_dir)) return rc;
    prog_discard_ado();
    bool installs = false, ancillary = false;
    for (const Incoming& f : files) (f.install ? installs : ancillary) = true;
    if (installs)
        if (int rc = install_files(pkg, files, ado_dir)) return rc;
    if (ancillary) return copy_ancillary(files, other_dir);
    return 0;
}

}  // namespace

int net_install(bool install) {
    const bool page = out_hyper_to_page();
    if (page) {
        say("\n");
        out_hyper_rule();
        out_hyper_emph(install ? "package installation" : "copying of ancillary files");
        say("\n");
        out_hyper_rule();
        say("\n");
    }
    char ado_dir[PATH_BUF];
    std::snprintf(ado_dir, sizeof ado_dir, "%s", net_ado_dir());
    char typed[PATH_BUF], name[PATH_BUF];
    if (int rc = net_read_pkg_name(typed, name, PATH_BUF)) return rc;
    if (page) {
        say("package name:  ");
        out_hyper_emph(out_hyper_literal(typed).c_str());
        say("\n");
    }
    if (int rc = net_expect_options()) return rc;
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    const bool all = syn_opt_present("all", 3, 0) == 1;
    const bool replace = syn_opt_present("replace", 7, 0) == 1;
    char from[PATH_BUF] = {};
    syn_opt_text("from", 2, from, PATH_BUF, 1);
    if (int rc = syn_opts_check()) return rc;
    // The name is checked before any site is read.
    const char* site = from[0] ? from : g_net_site;
    if (int rc = net_check_pkg_file(name, typed, site)) return rc;
    if (int rc = net_set_site(site, false)) return rc;
    if (page) {
        out_hyper_blanks(8);
        say("from:  ");
        out_hyper_emph(out_hyper_literal(g_net_site).c_str());
        say("\n\n");
    }
    PackageDesc pkg;
    if (int rc = net_load_pkg(g_net_site, name, &pkg)) return rc;
    net_select_files(&pkg, install || all, !install || all);
    if (pkg.file_count == 0) {
        say(install ? "nothing to install\n" : "nothing to copy\n");
        return 0;
    }
    // Every name is checked before anything is fetched or written.
    std::vector<Incoming> files;
    const char* other_dir = net_other_dir();
    for (int i = 0; i < pkg.file_count; ++i) {
        Incoming f;
        f.name = install_name(pkg.file(i));
        if (f.name.empty()) {
            OutStyleGuard style(STYLE_ERROR);
            out_hyper_plain(("package file " + out_inert(pkg.file(i)) +
                             " does not name a plain file; package not installed\n")
                                .c_str());
            return 198;
        }
        char where[PATH_BUF];
        if (int rc = net_join_inside(where, pkg.site_text(), pkg.file(i), "package file")) return rc;
        f.source = where;
        f.install = net_file_is_ado_hlp(pkg.file(i)) == 1;
        if (f.install) {
            file_path_join(where, letter_dir(ado_dir, f.name).c_str(), f.name.c_str());
        } else {
            file_path_join(where, other_dir, f.name.c_str());
        }
        f.dest = where;
        files.push_back(f);
    }
    say("checking ");
    out_hyper_emph(out_hyper_literal(net_pkg_shown_name(pkg.name_text())).c_str());
    say(" consistency and verifying not already installed...\n");
    out_flush();
    int rc = download(g_net_site, files);
    bool installs = false;
    for (const Incoming& f : files) installs = installs || f.install;
    // The ado folder stays locked from the comparison with what is there to
    // the change of its record, so that another session's install or
    // uninstall cannot come between them.
    bool locked = false;
    if (!rc && installs && (rc = prepare_ado_dir(ado_dir)) == 0) locked = (rc = file_lock_dir(ado_dir, false)) == 0;
    if (!rc) rc = conflicts(files, replace, pkg.name_text());
    if (rc) {
        if (locked) file_unlock_dir(ado_dir);
        say("(no action taken)\n");
        return rc;
    }
    rc = put_files(pkg, files, ado_dir, other_dir);
    if (locked) file_unlock_dir(ado_dir);
    if (!rc && page) out_hyper_rule();
    return rc;
}
