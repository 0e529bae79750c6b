// Fuzz target: the readers of site tables of contents, package descriptions
// and installed-package records over arbitrary text, with their listings.
#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "net/pkg_show.h"
#include "net/pkg_trk.h"
#include "tests/fuzz/fuzz_data.h"

// Feeds one input to three readers: the bytes go to a .toc file, parsed as a site's contents and
// again as a package description, and to orvex.trk in a directory of its own for the installed
// records. What parses is also listed with output off, so the listing code runs too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file;
    if (!fuzz_write_input(".toc", data, size, &file)) return 0;
    static const std::string dir = fuzz_temp_file("_trk");
    // Made once per process; EEXIST accepts a directory that is already there.
    static const bool made = mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
    if (!made || !fuzz_write_file(dir + "/orvex.trk", data, size)) return 0;
    g_out.level = FUZZ_OUTPUT_OFF;
    out_hyper_begin(HYPER_LISTING);
    TextFile text;
    static SiteToc toc;
    if (!file_text_open(&text, file.c_str(), TEXT_READ, false)) {
        if (net_read_toc(&toc, &text) == 0) net_show_site(toc, "/site/");
        file_text_close(&text);
    }
    static PackageDesc pkg;
    if (!file_text_open(&text, file.c_str(), TEXT_READ, false)) {
        // pkg is static and outlives each input, so it is cleared before parsing.
        net_pkg_clear(&pkg);
        int rc = net_parse_pkg(&pkg, &text, false);
        if (rc <= 0) net_show_pkg(pkg, PKG_SHOW_FULL | PKG_SHOW_HINTS | PKG_SHOW_INSTALLED);
        file_text_close(&text);
    }
    net_trk_each(dir.c_str(), [](PackageDesc& entry) { return net_show_pkg(entry, PKG_SHOW_DESCRIBE_LINK); });
    out_hyper_end(0);
    return 0;
}
