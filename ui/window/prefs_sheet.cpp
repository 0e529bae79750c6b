// The General Preferences sheet: Results colours, editor switches and the
// proxy settings on three pages.
#include "ui/window/prefs_sheet.h"
#include "ui/window/results_window.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/common/general_prefs.h"
#include "ui/window/frame.h"
#include "ui/window/text_windows.h"

namespace {

// Turns the three bytes of one Results colour into a style sheet rule, so bytes 255, 128, 0 give
// "background-color: rgb(255,128,0)"; index must lie within the colour table.
QString colour_css(int index) {
    const unsigned char* c = g_rescolor.rgb[index];
    return QString("background-color: rgb(%1,%2,%3)").arg(c[0]).arg(c[1]).arg(c[2]);
}

// Colour picks and editor ticks reach the global settings at once, while the proxy texts wait in
// their edits until apply() collects them. Leaving other than by OK goes through reject(), which
// has each page undo its changes.
class PrefsSheet : public QDialog {
public:
    explicit PrefsSheet(QWidget* owner) : QDialog(owner) {
        setObjectName("GeneralPrefs");
        setWindowTitle("General Preferences");
        // The pages are opened before their tabs are built, because make_network() fills its edits
        // and boxes from network_.
        rescolor_page_open(&colours_);
        editor_page_open(&editor_);
        network_page_open(&network_);
        tabs_ = new QTabWidget(this);
        tabs_->addTab(make_colours(), "Results Colors");
        tabs_->addTab(make_editor(), "Editor Prefs");
        tabs_->addTab(make_network(), "Internet Prefs");
        auto* buttons = new QDialogButtonBox(
            QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
        buttons->setObjectName("buttons");
        // OK stores the values first and then closes with accept(), which does not pass through
        // reject() and so undoes nothing.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            apply();
            accept();
        });
        // reject is virtual, so this reaches the override below, as Escape and the window's close
        // button also do.
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Apply has neither the accept nor the reject role, so the box's accepted and rejected
        // signals stay silent and its own click is connected.
        connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { apply(); });
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(tabs_);
        layout->addWidget(buttons);
    }

    void reject() override {
        // Every page puts back what it found.
        rescolor_page_cancel(&colours_);
        editor_page_cancel(&editor_);
        network_page_cancel(&network_);
        redraw_results();
        QDialog::reject();
    }

private:
    QWidget* make_colours() {
        auto* page = new QWidget;
        page->setObjectName("RESCOLOR");
        auto* grid = new QGridLayout(page);
        // The order matters: the same index picks the caption, the colour in g_rescolor and the
        // swatch.
        const char* names[RESCOLOR_COUNT] = {"Background", "Pen 1", "Pen 2", "Pen 3", "Pen 4", "Pen 5"};
        for (int i = 0; i < RESCOLOR_COUNT; ++i) {
            auto* button = new QPushButton(names[i], page);
            button->setObjectName(QString("colour%1").arg(1021 + i));
            auto* swatch = new QLabel(page);
            swatch->setObjectName(QString("swatch%1").arg(1001 + i));
            swatch->setFixedSize(40, 16);
            swatch->setFrameShape(QFrame::Box);
            swatch->setStyleSheet(colour_css(i));
            swatches_[i] = swatch;
            grid->addWidget(button, i, 0);
            grid->addWidget(swatch, i, 1);
            // i is captured by value, since the loop has ended when a click arrives; the swatch is
            // restyled only if the chooser returns true.
            connect(button, &QPushButton::clicked, this, [this, i] {
                if (win_rescolor_choose(i)) swatches_[i]->setStyleSheet(colour_css(i));
            });
            if (i == 0) button->setFocus();
        }
        return page;
    }

    QWidget* make_editor() {
        auto* page = new QWidget;
        page->setObjectName("EDITOR");
        auto* layout = new QVBoxLayout(page);
        struct Box {
            const char* text;
            const char* name;
            bool WinEditorPrefs::*field;
        };
        const Box boxes[] = {
            {"Auto-preserve", "editor1101", &WinEditorPrefs::preserve},
            {"Include variable names on copy to clipboard", "editor1102", &WinEditorPrefs::vnames},
            {"Copy value labels instead of numbers", "editor1103", &WinEditorPrefs::labels},
        };
        for (const Box& b : boxes) {
            auto* box = new QCheckBox(b.text, page);
            box->setObjectName(b.name);
            // Set before the connection below, so the starting state does not write back to the
            // preferences.
            box->setChecked(g_editor_prefs.*b.field);
            // b refers into boxes, which is gone once this method returns, so the slot keeps its
            // own copy of the member pointer.
            const auto field = b.field;
            connect(box, &QCheckBox::toggled, this, [field](bool on) { g_editor_prefs.*field = on; });
            layout->addWidget(box);
        }
        return page;
    }

    QLineEdit* field(QWidget* page, const char* name, const std::string& text) {
        auto* edit = new QLineEdit(QString::fromStdString(text), page);
        edit->setObjectName(name);
        return edit;
    }

    QWidget* make_network() {
        auto* page = new QWidget;
        page->setObjectName("NETWORK");
        auto* form = new QFormLayout(page);
        use_proxy_ = new QCheckBox("Use HTTP Proxy", page);
        use_proxy_->setObjectName("net1101");
        use_auth_ = new QCheckBox("Use HTTP Proxy Authorization", page);
        use_auth_->setObjectName("net1102");
        host_ = field(page, "net1001", network_.host);
        port_ = field(page, "net1002", network_.port);
        user_ = field(page, "net1003", network_.user);
        password_ = field(page, "net1004", network_.password);
        password_->setEchoMode(QLineEdit::Password);
        form->addRow(use_proxy_);
        form->addRow("HTTP Proxy Host:", host_);
        form->addRow("HTTP Proxy Port:", port_);
        form->addRow(use_auth_);
        form->addRow("Proxy Username:", user_);
        form->addRow("Proxy Password:", password_);
        show_flags();
        // setChecked() does not emit clicked, so show_flags() can set both boxes without starting
        // this handler again.
        connect(use_proxy_, &QCheckBox::clicked, this, [this](bool on) {
            network_page_click_proxy(&network_, on);
            show_flags();
        });
        connect(use_auth_, &QCheckBox::clicked, this, [this](bool on) {
            network_page_click_auth(&network_, on);
            show_flags();
        });
        return page;
    }

    // Both boxes are set from network_ after either click, so they show what the page code settled
    // on, even where it differs from the click.
    void show_flags() {
        use_proxy_->setChecked(network_.use_proxy);
        use_auth_->setChecked(network_.use_auth);
    }

    // The flags are already in network_ through the click handlers; only the texts have to be
    // copied before network_page_apply() sees them.
    void apply() {
        network_.host = host_->text().toStdString();
        network_.port = port_->text().toStdString();
        network_.user = user_->text().toStdString();
        network_.password = password_->text().toStdString();
        network_page_apply(&network_);
        redraw_results();
    }

    static void redraw_results() {
        if (g_results_window) g_results_window->viewport()->update();
    }

    RescolorPage colours_;
    EditorPage editor_;
    NetworkPage network_;
    QTabWidget* tabs_ = nullptr;
    QLabel* swatches_[RESCOLOR_COUNT] = {};
    QCheckBox* use_proxy_ = nullptr;
    QCheckBox* use_auth_ = nullptr;
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
};

}  // namespace

void win_prefs_sheet() {
    PrefsSheet sheet(g_ovframe);
    // The result is ignored: by the time exec() returns, OK has applied the values or reject() has
    // undone them.
    sheet.exec();
}
