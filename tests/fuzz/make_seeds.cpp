// Seed corpus of the .dta fuzz target: small valid files of every release and byte order, and the widest files.
#include <cstdio>
#include <string>

#include "tests/fuzz/dta_builder.h"

namespace {

bool write(const std::string& path, const dta_build::Bytes& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s directory\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    using dta_build::sample_spec;
    bool ok = true;
    for (int release = 102; release <= 108; ++release) {
        for (int big = 0; big <= 1; ++big) {
            if (release == 102 && big) continue;
            const std::string tag = std::to_string(release) + (big ? "b" : "l");
            ok &= write(dir + "sample" + tag + ".dta", dta_build::build_file(sample_spec(release, big)));
            // No observations, and no variables.
            dta_build::FileSpec empty = sample_spec(release, big);
            for (auto& r : empty.rows) r.clear();
            for (auto& s : empty.strings) s.clear();
            ok &= write(dir + "noobs" + tag + ".dta", dta_build::build_file(empty));
        }
    }
    dta_build::FileSpec none;
    ok &= write(dir + "novars.dta", dta_build::build_file(none));
    // Several labels and a long characteristic.
    dta_build::FileSpec many = sample_spec(108, false);
    many.chars.push_back({"d", "long", std::string(3000, 'x')});
    many.labels.push_back({"big", {-5, 0, 7, 100000}, {"minus", "zero", "seven", "lots"}});
    ok &= write(dir + "many.dta", dta_build::build_file(many));
    // As many variables as the format allows, and one fewer.
    ok &= write(dir + "wide2048.dta", dta_build::build_file(dta_build::wide_spec(102, 2048, 2)));
    ok &= write(dir + "wide2047.dta", dta_build::build_file(dta_build::wide_spec(102, 2047, 2)));
    return ok ? 0 : 1;
}
