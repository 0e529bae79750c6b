// The prompter of the running program: message boxes and the common dialogs of the toolkit.
#include "ui/window/qt_prompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QFontDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/window/doedit_window.h"

namespace {

QWidget* owner() { return QApplication::activeWindow(); }

// The owner a message box names: the do-file editor's text control while
// the editor exists, else the active window.
QWidget* owner(const PromptRequest& r) {
    if (r.owner == PromptOwner::DOFILE_EDITOR && g_doedit) return g_doedit->text();
    return owner();
}

// The system's texts end their lines with CR LF; the toolkit shows LF.
QString shown(const std::string& text) {
    QString s = QString::fromUtf8(text.c_str());
    s.replace("\r\n", "\n");
    return s;
}

QMessageBox::StandardButton standard(PromptResult r) {
    switch (r) {
    case PromptResult::OK: return QMessageBox::Ok;
    case PromptResult::CANCEL: return QMessageBox::Cancel;
    case PromptResult::YES: return QMessageBox::Yes;
    case PromptResult::NO: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

PromptAnswer message(const PromptRequest& r) {
    QMessageBox box(owner(r));
    box.setWindowTitle(shown(r.caption));
    box.setText(shown(r.text));
    switch (r.icon) {
    case PromptIcon::NONE: box.setIcon(QMessageBox::NoIcon); break;
    case PromptIcon::STOP: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::INFORMATION: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::QUESTION: box.setIcon(QMessageBox::Question); break;
    case PromptIcon::WARNING: box.setIcon(QMessageBox::Warning); break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (r.buttons) {
    case PromptButtons::OK: buttons = QMessageBox::Ok; break;
    case PromptButtons::OK_CANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case PromptButtons::YES_NO: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case PromptButtons::YES_NO_CANCEL:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(buttons);
    box.setDefaultButton(standard(r.default_button));
    PromptAnswer a;
    switch (box.exec()) {
    case QMessageBox::Ok: a.result = PromptResult::OK; break;
    case QMessageBox::Yes: a.result = PromptResult::YES; break;
    case QMessageBox::No: a.result = PromptResult::NO; break;
    default:
        // Escape or the close button: the box's cancelling answer.
        a.result = r.buttons == PromptButtons::YES_NO ? PromptResult::NO
                   : r.buttons == PromptButtons::OK   ? PromptResult::OK
                                                      : PromptResult::CANCEL;
        break;
    }
    return a;
}

// The toolkit's file dialog, in which a name typed without extension takes
// the default extension before the dialog looks whether the file exists.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* parent, const QString& caption, const QString& directory, const std::string& ext)
        : QFileDialog(parent, caption, directory), ext_(ext) {}

    // Once the dialog has its own controls: a typed name that stands for an
    // existing file once it takes the extension keeps the Open or Save
    // button live (the dialog itself looks only for the name as typed).
    void watch_typed_names() {
        auto* field = findChild<QLineEdit*>("fileNameEdit");
        auto* box = findChild<QDialogButtonBox*>("buttonBox");
        if (ext_.empty() || !field || !box) return;
        connect(field, &QLineEdit::textChanged, this, [this, box] {
            const bool save = acceptMode() == AcceptSave;
            QPushButton* take = box->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
            if (!take || take->isEnabled()) return;
            const std::string path = typed_path();
            const std::string with = prompt_path_with_ext(path, ext_, save);
            if (with != path && QFileInfo(QString::fromStdString(with)).isFile()) take->setEnabled(true);
        });
    }

    void accept() override {
        // The dialog reads double quotes in a typed name as marks around
        // several names and would save under a part of it (we ird"q";.do
        // as q.do); such a name is refused, and the dialog stays open.
        if (acceptMode() == AcceptSave) {
            auto* field = findChild<QLineEdit*>("fileNameEdit");
            if (field && field->text().contains('"')) {
                QMessageBox::warning(this, windowTitle(),
                                     "A file name may not hold a double quote:\n" + field->text());
                return;
            }
        }
        // The dialog adds its default suffix to a typed name with no dot:
        // it is given one only when the name takes the extension.
        if (!ext_.empty()) {
            const std::string path = typed_path();
            const bool takes = !path.empty() && prompt_path_with_ext(path, ext_, acceptMode() == AcceptSave) != path;
            setDefaultSuffix(takes ? QString::fromStdString(ext_) : QString());
        }
        QFileDialog::accept();
        if (isVisible()) setDefaultSuffix(QString());
    }

private:
    // The one file chosen, as typed; empty when there are several or none.
    std::string typed_path() {
        setDefaultSuffix(QString());
        const QStringList files = selectedFiles();
        return files.size() == 1 ? files.first().toStdString() : std::string();
    }

    std::string ext_;
};

PromptAnswer file(const PromptRequest& r) {
    FileDialog dialog(owner(), shown(r.caption), QString::fromUtf8(r.directory.c_str()), r.default_ext);
    // The toolkit's own dialog, never the desktop's: it behaves the same
    // everywhere and runs in the program's own loop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(r.kind == PromptKind::SAVE_FILE ? QFileDialog::AcceptSave
                                                         : QFileDialog::AcceptOpen);
    dialog.watch_typed_names();
    const bool any = r.kind == PromptKind::SAVE_FILE ? !r.must_exist : r.may_be_new;
    dialog.setFileMode(any ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const std::string& f : r.filters) filters << QString::fromUtf8(f.c_str());
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (r.filter_index >= 0 && r.filter_index < filters.size())
            dialog.selectNameFilter(filters[r.filter_index]);
    }
    if (!r.file_name.empty()) dialog.selectFile(QString::fromUtf8(r.file_name.c_str()));
    PromptAnswer a;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return a;
    a.result = PromptResult::OK;
    a.path = dialog.selectedFiles().first().toStdString();
    a.filter_index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return a;
}

PromptAnswer colour(const PromptRequest& r) {
    for (int i = 0; i < 16 && i < static_cast<int>(r.custom_colours.size()); ++i)
        QColorDialog::setCustomColor(i, QColor::fromRgb(r.custom_colours[static_cast<size_t>(i)]));
    QColorDialog dialog(QColor::fromRgb(r.colour), owner());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(shown(r.caption));
    PromptAnswer a;
    if (dialog.exec() != QDialog::Accepted) return a;
    a.result = PromptResult::OK;
    a.colour = dialog.selectedColor().rgb() & 0xFFFFFFu;
    for (int i = 0; i < 16; ++i) a.custom_colours.push_back(QColorDialog::customColor(i).rgb() & 0xFFFFFFu);
    return a;
}

// The screen's dots per inch, by which the dialog's points and the
// records' pixels convert.
qreal screen_dpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96;
    return dpi > 0 ? dpi : 96;
}

// The parts of a font the dialog lets the user change.
bool same_choice(const QFont& a, const QFont& b) {
    return a.family() == b.family() && a.styleName() == b.styleName() && a.pointSizeF() == b.pointSizeF() &&
           a.weight() == b.weight() && a.italic() == b.italic() && a.underline() == b.underline() &&
           a.strikeOut() == b.strikeOut();
}

PromptAnswer font(const PromptRequest& r) {
    QFont initial(QString::fromUtf8(r.font.face.c_str()));
    // The dialog lists sizes in points: the pixel height is handed over as
    // points, and an answer turned back to the nearest pixel.
    if (r.font.height != 0)
        initial.setPointSizeF((r.font.height < 0 ? -r.font.height : r.font.height) * 72.0 / screen_dpi());
    initial.setWeight(static_cast<QFont::Weight>(r.font.weight <= 0 ? 400 : r.font.weight));
    initial.setItalic(r.font.italic);
    // The style the face really has at that weight (a face without a light
    // style is shown in its regular one), so the dialog starts on it.
    const QString style = QFontInfo(initial).styleName();
    if (!style.isEmpty()) initial.setStyleName(style);
    QFontDialog dialog(owner());
    dialog.setWindowTitle(shown(r.caption));
    QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
    if (r.font.fixed_pitch_only) options |= QFontDialog::MonospacedFonts;
    dialog.setOptions(options);
    dialog.setCurrentFont(initial);
    // The dialog shows sizes in its own steps: what it made of the start.
    const QFont started = dialog.currentFont();
    PromptAnswer a;
    if (dialog.exec() != QDialog::Accepted) return a;
    a.result = PromptResult::OK;
    const QFont chosen = dialog.selectedFont();
    // OK without a change gives back the font it started from, to the pixel.
    if (same_choice(chosen, started)) {
        a.font = r.font;
        return a;
    }
    a.font.face = chosen.family().toStdString();
    a.font.height = chosen.pixelSize() > 0 ? -chosen.pixelSize() : -qRound(chosen.pointSizeF() * screen_dpi() / 72.0);
    a.font.weight = chosen.weight();
    a.font.italic = chosen.italic();
    return a;
}

// A one-line text under its label, with OK and Cancel, and a Browse button
// that asks for a folder through the prompter in place.
PromptAnswer text(const PromptRequest& r) {
    QDialog dialog(owner());
    dialog.setWindowTitle(shown(r.caption));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(shown(r.label), &dialog));
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(QString::fromUtf8(r.field.c_str()), &dialog);
    field->setObjectName("field");
    if (r.max_chars > 0) field->setMaxLength(r.max_chars);
    field->selectAll();
    row->addWidget(field);
    if (r.browse) {
        auto* browse = new QPushButton("&Browse...", &dialog);
        browse->setAutoDefault(false);
        QObject::connect(browse, &QPushButton::clicked, &dialog, [field] {
            PromptRequest folder;
            folder.kind = PromptKind::FOLDER;
            folder.caption = "Select a folder:";
            const PromptAnswer a = ui_ask(folder);
            if (a.accepted() && !a.path.empty()) field->setText(QString::fromUtf8(a.path.c_str()));
        });
        row->addWidget(browse);
    }
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    PromptAnswer a;
    if (dialog.exec() != QDialog::Accepted) return a;
    a.result = PromptResult::OK;
    a.text = field->text().toStdString();
    return a;
}

PromptAnswer folder(const PromptRequest& r) {
    QFileDialog dialog(owner(), shown(r.caption));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    PromptAnswer a;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return a;
    a.result = PromptResult::OK;
    a.path = dialog.selectedFiles().first().toStdString();
    return a;
}

}  // namespace

PromptAnswer QtPrompter::ask(const PromptRequest& request) {
    switch (request.kind) {
    case PromptKind::MESSAGE: {
        const PromptAnswer answer = message(request);
        // Answered, the editor's box leaves the editor in front with the
        // keyboard in its text (a display without a window manager would
        // leave no window active, or the frame).
        if (request.owner == PromptOwner::DOFILE_EDITOR) doed_raise();
        return answer;
    }
    case PromptKind::OPEN_FILE:
    case PromptKind::SAVE_FILE: return file(request);
    case PromptKind::COLOUR: return colour(request);
    case PromptKind::FONT: return font(request);
    case PromptKind::PRINT: break;   // printing brings its own dialog
    case PromptKind::TEXT: return text(request);
    case PromptKind::FOLDER: return folder(request);
    }
    return prompt_default_answer(request);
}
