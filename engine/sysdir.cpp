// Current directory and the system directories named by keywords.
#include "engine/sysdir.h"

#include <cstring>
#include <unistd.h>

#include "engine/file_layer.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"

char* file_getcwd(char* buffer) {
    if (!getcwd(buffer, PATH_BUF)) {
        buffer[0] = 0;
        return nullptr;
    }
    return buffer;
}

char* file_sysdir_path(char* buffer) {
    static const char* const keys[6] = {"UPDATES", "BASE", "SITE", "KJRPLUS", "PERSONAL", "OLDPLACE"};
    for (int i = 0; i < 6; ++i) {
        if (std::strcmp(buffer, keys[i]) == 0) {
            tok_copy_bounded(buffer, g_sysdir[i], PATH_BUF);
            return buffer;
        }
    }
    size_t n = std::strlen(buffer);
    if (n > 0 && buffer[n - 1] != '/' && buffer[n - 1] != '\\' && n + 1 < PATH_BUF) {
        buffer[n] = '/';
        buffer[n + 1] = 0;
    }
    return buffer;
}
