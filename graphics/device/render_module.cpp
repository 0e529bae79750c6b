// The render module's loader: the module is looked for beside the program
// and loaded once, on the first picture asked of it.
#include "graphics/device/render_module.h"

#include <cstdio>

#include "platform/module.h"
#include "platform/platform.h"

namespace {

GphRenderEntry s_entry = nullptr;

// The entry point of the module, loading it when needed; null with the
// reason in error.
GphRenderEntry render_entry(std::string* error) {
    if (s_entry) return s_entry;
    std::string dir = plat_exe_path();
    dir = dir.substr(0, dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
    const std::string path = dir + "/" + GPH_RENDER_MODULE;
    std::string why;
    void* module = plat_module_open(path, &why);
    if (!module) {
        *error = std::string("the render module ") + GPH_RENDER_MODULE + " is missing or cannot be loaded (" +
                 why + ")";
        return nullptr;
    }
    s_entry = reinterpret_cast<GphRenderEntry>(plat_module_symbol(module, GPH_RENDER_ENTRY));
    if (!s_entry) *error = std::string("the render module ") + GPH_RENDER_MODULE + " has no entry point";
    return s_entry;
}

}  // namespace

bool gph_render_append(void* ctx, const void* data, std::size_t n) {
    auto* out = static_cast<std::vector<unsigned char>*>(ctx);
    const auto* p = static_cast<const unsigned char*>(data);
    out->insert(out->end(), p, p + n);
    return true;
}

int gph_render(GphRenderRequest* request, std::vector<unsigned char>* out, std::string* error) {
    GphRenderEntry entry = render_entry(error);
    if (!entry) return 1;
    out->clear();
    request->version = GPH_RENDER_VERSION;
    request->sink = gph_render_append;
    request->sink_ctx = out;
    request->error[0] = 0;
    if (entry(request) != 0) {
        *error = request->error[0] ? request->error : "the picture could not be made";
        return 1;
    }
    return 0;
}
