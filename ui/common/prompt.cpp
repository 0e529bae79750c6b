// The one way every message box and common dialog asks the user.
#include "ui/common/prompt.h"

#include <sys/stat.h>

namespace {
// Sends each request to the one prompter in place, or gives it a default answer when there is
// none; ui_message only packs its arguments into such a request. The pointer is borrowed and not
// deleted here, so a prompter must stay alive until another or null replaces it.
Prompter* s_prompter = nullptr;

const char* kind_name(PromptKind kind) {
    switch (kind) {
    case PromptKind::MESSAGE: return "message";
    case PromptKind::OPEN_FILE: return "open";
    case PromptKind::SAVE_FILE: return "save";
    case PromptKind::COLOUR: return "colour";
    case PromptKind::FONT: return "font";
    case PromptKind::PRINT: return "print";
    case PromptKind::TEXT: return "text";
    case PromptKind::FOLDER: return "folder";
    }
    return "?";
}
}  // namespace

void ui_set_prompter(Prompter* prompter) { s_prompter = prompter; }

PromptAnswer prompt_default_answer(const PromptRequest& request) {
    PromptAnswer a;
    a.result = request.kind == PromptKind::MESSAGE ? request.default_button : PromptResult::CANCEL;
    return a;
}

bool prompt_path_has_ext(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // The dot must lie in the last name: in "a.b/c" the dot is at 1 and the slash at 3, and 1 > 4
    // fails, so there is no extension.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

std::string prompt_path_with_ext(const std::string& path, const std::string& default_ext, bool save) {
    if (default_ext.empty() || prompt_path_has_ext(path)) return path;
    struct stat st;
    if (!save && stat(path.c_str(), &st) == 0) return path;
    return path + "." + default_ext;
}

PromptAnswer ui_ask(const PromptRequest& request) {
    return s_prompter ? s_prompter->ask(request) : prompt_default_answer(request);
}

PromptResult ui_message(const std::string& caption, const std::string& text, PromptIcon icon,
                        PromptButtons buttons, PromptResult default_button, PromptOwner owner) {
    PromptRequest r;
    r.owner = owner;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.default_button = default_button;
    return ui_ask(r).result;
}

PromptAnswer ScriptedPrompter::ask(const PromptRequest& request) {
    // Recorded before the script is looked at, so requests and log_ also hold those that find no
    // scripted answer.
    requests.push_back(request);
    if (request.kind == PromptKind::MESSAGE) log_.push_back(request.caption + ": " + request.text);
    else log_.push_back(std::string(kind_name(request.kind)) + " " + request.caption);
    if (script_.empty()) {
        ++unanswered;
        return prompt_default_answer(request);
    }
    // The front answer is copied out before pop_front destroys it. It is not matched against the
    // request's kind, so a script must follow the order in which requests come.
    PromptAnswer a = script_.front();
    script_.pop_front();
    return a;
}

void ScriptedPrompter::answer(PromptResult result) {
    PromptAnswer a;
    a.result = result;
    script_.push_back(a);
}

void ScriptedPrompter::answer(const PromptAnswer& a) { script_.push_back(a); }

void ScriptedPrompter::clear() {
    script_.clear();
    log_.clear();
    requests.clear();
    unanswered = 0;
}
