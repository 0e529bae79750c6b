// The one way every message box and common dialog asks the user: a request answered by the prompter in place.
#pragma once
#include <deque>
#include <string>
#include <vector>

enum class PromptKind { MESSAGE, OPEN_FILE, SAVE_FILE, COLOUR, FONT, PRINT, TEXT, FOLDER };
enum class PromptIcon { NONE, STOP, INFORMATION, QUESTION, WARNING };
enum class PromptButtons { OK, OK_CANCEL, YES_NO, YES_NO_CANCEL };
enum class PromptResult { OK, CANCEL, YES, NO };
// Whose a message box or dialog is: the active window's, or the do-file
// editor's text control, which is in front with the keyboard again once
// the request is answered.
enum class PromptOwner { ACTIVE_WINDOW, DOFILE_EDITOR };

// A font as the font dialog shows and returns it.
struct PromptFont {
    std::string face;
    int height = 0;        // pixels, negative for the character height
    int weight = 400;
    bool italic = false;
    bool fixed_pitch_only = false;
};

struct PromptRequest {
    PromptKind kind = PromptKind::MESSAGE;
    std::string caption;
    // MESSAGE: the text as the system composes it, lines ended by "\r\n".
    std::string text;
    PromptIcon icon = PromptIcon::NONE;
    PromptButtons buttons = PromptButtons::OK;
    PromptResult default_button = PromptResult::OK;
    PromptOwner owner = PromptOwner::ACTIVE_WINDOW;
    // OPEN_FILE, SAVE_FILE: the starting folder and name, the filters
    // ("Orvex data (*.dta)", ...) and the one chosen at start.
    std::string directory;
    std::string file_name;
    std::vector<std::string> filters;
    int filter_index = 0;
    // SAVE_FILE: the chosen file must exist as well.
    bool must_exist = false;
    // OPEN_FILE: a name of no existing file is taken too (the caller makes
    // the file).
    bool may_be_new = false;
    // OPEN_FILE, SAVE_FILE: the extension (without its dot) that a name
    // without one takes (prompt_path_with_ext), before the dialog looks
    // whether the file exists; empty for none.
    std::string default_ext;
    // COLOUR: the starting colour (0xRRGGBB) and the 16 custom colours.
    unsigned colour = 0;
    std::vector<unsigned> custom_colours;
    // FONT: the starting font.
    PromptFont font;
    // TEXT: a one-line field under a label, holding text at first (all of
    // it selected), at most max_chars long; with browse a "&Browse..."
    // button puts a chosen folder into the field. FOLDER: the folder
    // browser, titled by the caption.
    std::string label;
    std::string field;
    int max_chars = 0;
    bool browse = false;
};

struct PromptAnswer {
    // OK or YES when accepted; CANCEL or NO otherwise.
    PromptResult result = PromptResult::CANCEL;
    std::string path;     // OPEN_FILE, SAVE_FILE, FOLDER
    std::string text;     // TEXT
    int filter_index = 0;
    unsigned colour = 0;  // COLOUR
    std::vector<unsigned> custom_colours;
    PromptFont font;      // FONT
    bool accepted() const { return result == PromptResult::OK || result == PromptResult::YES; }
};

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual PromptAnswer ask(const PromptRequest& request) = 0;
};

// Puts a prompter in place: the windows' own (set by the front end) or a
// test's. With none in place every request takes its default answer.
void ui_set_prompter(Prompter* prompter);
// Asks through the prompter in place.
PromptAnswer ui_ask(const PromptRequest& request);
// The answer a request gets when nobody can answer: its default button;
// a dialog is cancelled.
PromptAnswer prompt_default_answer(const PromptRequest& request);
// Whether the last name of a path has an extension: a dot after its first
// character.
bool prompt_path_has_ext(const std::string& path);
// The file a name chosen in the Open or Save As dialog stands for: a name
// without extension takes the default extension, on saving always, on
// opening when no file has the name as it stands (a file chosen as it
// stands keeps its name).
std::string prompt_path_with_ext(const std::string& path, const std::string& default_ext, bool save);
// Asks a message box: the caption, the text and its kind; the button.
PromptResult ui_message(const std::string& caption, const std::string& text, PromptIcon icon,
                        PromptButtons buttons, PromptResult default_button,
                        PromptOwner owner = PromptOwner::ACTIVE_WINDOW);

// A prompter that answers from a script and logs every request: for tests,
// and for runs where no one can answer.
class ScriptedPrompter : public Prompter {
public:
    PromptAnswer ask(const PromptRequest& request) override;
    // The next answers, in order; once they are used up, requests take
    // their default answers.
    void answer(PromptResult result);
    void answer(const PromptAnswer& answer);
    // Each request as "<caption>: <text>" (a message) or "<kind> <caption>"
    // (a dialog), in order.
    const std::vector<std::string>& log() const { return log_; }
    std::vector<PromptRequest> requests;
    // Requests that found no scripted answer.
    int unanswered = 0;
    void clear();

private:
    std::deque<PromptAnswer> script_;
    std::vector<std::string> log_;
};
