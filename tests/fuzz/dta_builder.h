// Builder of .dta files of every release and byte order, written from the file layout alone (tests and fuzz seeds).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dta_build {

using Bytes = std::vector<unsigned char>;

// The double missing value and the missing double of releases before 108.
constexpr double MISSING_VALUE = 0x1p1023;
constexpr double MISSING_BEFORE_108 = 0x1p333;

struct VarSpec {
    int type;   // 'b', 'i', 'l', 'f', 'd', or 127 + n for strn
    std::string name, format, vlabel, varlabel;
};
struct CharSpec {
    std::string owner, name, text;
};
// A value-label table: the new layout from release 106, the old before.
struct LabelSpec {
    std::string name;
    std::vector<int> values;
    std::vector<std::string> texts;
};
struct FileSpec {
    int release = 108;
    bool big = false;   // byte order 1 (the other order); release 102 is always little-endian
    std::string label = "a label";
    std::string stamp = " 5 Jan 2000 09:07";
    std::vector<VarSpec> vars;
    std::vector<int> sort;
    std::vector<CharSpec> chars;
    std::vector<std::vector<double>> rows;           // numbers, by variable then observation
    std::vector<std::vector<std::string>> strings;   // texts of string variables, the same way
    std::vector<LabelSpec> labels;
};

struct Out {
    Bytes b;
    bool big = false;
    void u8(int v) { b.push_back(static_cast<unsigned char>(v)); }
    void num(unsigned long long v, int n) {
        for (int k = 0; k < n; ++k) {
            const int shift = 8 * (big ? n - 1 - k : k);
            b.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
        }
    }
    void i16(int v) { num(static_cast<uint16_t>(v), 2); }
    void i32(int v) { num(static_cast<uint32_t>(v), 4); }
    void text(const std::string& s, int width) {
        for (int k = 0; k < width; ++k) u8(k < static_cast<int>(s.size()) ? s[static_cast<size_t>(k)] : 0);
    }
    void f32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        num(u, 4);
    }
    void f64(double d) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        num(u, 8);
    }
};

// The file's code for a value: missing becomes the type's missing code.
inline void put_value(Out* o, int type, double x, int release) {
    const bool miss = x >= MISSING_VALUE;
    switch (type) {
    case 'b': o->u8(miss ? 127 : static_cast<int>(x)); break;
    case 'i': o->i16(miss ? 32767 : static_cast<int>(x)); break;
    case 'l': o->i32(miss ? 2147483647 : static_cast<int>(x)); break;
    case 'f': o->f32(miss ? 0x1p127f : static_cast<float>(x)); break;
    case 'd': o->f64(miss && release < 108 ? MISSING_BEFORE_108 : x); break;
    default: break;
    }
}

inline Bytes build_file(const FileSpec& s) {
    Out o;
    o.big = s.big && s.release != 102;
    const int n = static_cast<int>(s.vars.size());
    const int nobs = static_cast<int>(s.rows.empty() ? 0 : s.rows[0].size());
    o.u8(s.release);
    if (s.release == 102) {
        o.u8(0);
        o.u8(1);
        o.u8(0);
        o.i16(n);
        o.i16(nobs);
        o.text(s.label, 32);
    } else {
        o.u8(o.big ? 1 : 2);
        o.u8(1);
        o.u8(0);
        o.i16(n);
        o.i32(nobs);
        o.text(s.label, s.release >= 107 ? 81 : 32);
        if (s.release >= 105) o.text(s.stamp, 18);
    }
    for (const VarSpec& v : s.vars) o.u8(v.type);
    for (const VarSpec& v : s.vars) o.text(v.name, 9);
    for (int k = 0; k <= n; ++k) o.i16(k < static_cast<int>(s.sort.size()) ? s.sort[static_cast<size_t>(k)] : 0);
    for (const VarSpec& v : s.vars) o.text(v.format, s.release >= 105 ? 12 : 7);
    for (const VarSpec& v : s.vars) o.text(v.vlabel, 9);
    for (const VarSpec& v : s.vars) o.text(v.varlabel, s.release >= 107 ? 81 : 32);
    if (s.release >= 105) {
        for (const CharSpec& c : s.chars) {
            o.u8(1);
            o.i16(static_cast<int>(c.text.size()) + 19);
            o.text(c.owner, 9);
            o.text(c.name, 9);
            o.text(c.text, static_cast<int>(c.text.size()) + 1);
        }
        o.u8(0);
        o.i16(0);
    }
    for (int i = 0; i < nobs; ++i) {
        for (int v = 0; v < n; ++v) {
            const int t = s.vars[static_cast<size_t>(v)].type;
            if (t > 127) o.text(s.strings[static_cast<size_t>(v)][static_cast<size_t>(i)], t - 127);
            else put_value(&o, t, s.rows[static_cast<size_t>(v)][static_cast<size_t>(i)], s.release);
        }
    }
    for (const LabelSpec& l : s.labels) {
        const int m = static_cast<int>(l.values.size());
        if (s.release >= 106) {
            int t = 0;
            for (const std::string& x : l.texts) t += static_cast<int>(x.size()) + 1;
            o.i32(8 + 8 * m + t);
            o.text(l.name, 12);
            o.i32(m);
            o.i32(t);
            for (int i = 0, off = 0; i < m; ++i) {
                o.i32(off);
                off += static_cast<int>(l.texts[static_cast<size_t>(i)].size()) + 1;
            }
            for (int x : l.values) o.i32(x);
            for (const std::string& x : l.texts) o.text(x, static_cast<int>(x.size()) + 1);
        } else {
            o.i16(m);
            o.text(l.name, 10);
            for (int x : l.values) o.i16(x);
            for (const std::string& x : l.texts) o.text(x, 8);
        }
    }
    return o.b;
}

// A small file with every kind of content: each storage type with a
// missing value, a string of full width, labels, a sort key, a dotted name
// before release 107, characteristics from 105 and a value-label table.
inline FileSpec sample_spec(int release, bool big) {
    FileSpec s;
    s.release = release;
    s.big = big && release != 102;
    const bool dots = release < 107;
    s.vars = {{'b', dots ? "a.b" : "a_b", "%8.0g", "yesno", "byte variable"},
              {'i', "i", "%8.0g", "", ""},
              {'l', "l", "%12.0g", "", "a long label of more than thirty-two characters here"},
              {'f', "f", "%9.0g", "", ""},
              {'d', "d", "%10.0g", "", ""},
              {127 + 5, "s", "%9s", "", ""}};
    s.sort = {2, 4};
    const double m = MISSING_VALUE;
    s.rows = {{1, m, -127}, {-300, m, 32766}, {100000, m, -2147483647}, {1.5, m, -2.5}, {3.25, m, 1e300}, {0, 0, 0}};
    s.strings.assign(6, {"", "", ""});
    s.strings[5] = {"abc", "abcde", ""};
    if (release >= 105) s.chars = {{"_dta", "note0", "dataset note"}, {"i", "note1", "int note"}};
    s.labels = {{"yesno", {0, 1}, {"no", "yes"}}};
    return s;
}

// A file of n byte variables v1 ... vn and nobs observations of the values
// 1, 2, ..., sorted by v1.
inline FileSpec wide_spec(int release, int n, int nobs) {
    FileSpec s;
    s.release = release;
    for (int v = 1; v <= n; ++v) s.vars.push_back({'b', "v" + std::to_string(v), "%8.0g", "", ""});
    s.sort = {1};
    s.rows.assign(static_cast<size_t>(n), {});
    for (auto& r : s.rows)
        for (int i = 1; i <= nobs; ++i) r.push_back(i);
    s.strings.assign(static_cast<size_t>(n), std::vector<std::string>(static_cast<size_t>(nobs)));
    return s;
}

}  // namespace dta_build
