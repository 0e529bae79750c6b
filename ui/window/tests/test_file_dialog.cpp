// The program's Open and Save As dialogs: a name typed without extension takes the default extension before the dialog looks whether the file exists.
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <string>

#include "tests/unit/test_support.h"
#include "ui/common/file_actions.h"
#include "ui/window/qt_prompter.h"
#include "ui/window/tests/harness.h"

namespace {

class FileDialogTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        dir_ = make_temp_dir("filedialog");
        win_file_dialog_reset();
        ui_set_prompter(&dialogs_);
    }
    void TearDown() override {
        ui_set_prompter(&prompter());
        remove_tree(dir_);
        WindowTest::TearDown();
    }
    // Types the name into the dialog and presses Enter, as a user does. A
    // box that refuses the name is answered and the dialog cancelled, so
    // that a refusal ends the test; its text is kept.
    void type_name_and_enter(const std::string& name) {
        post_to_modal([this, name](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(field, nullptr);
            field->setText(QString::fromStdString(name));
            // The button that takes the name is live for it.
            auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
            ok_live_ = buttons && !buttons->buttons().isEmpty() && buttons->buttons().first()->isEnabled();
            QTimer::singleShot(0, [this] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    refused_ = box->text().toStdString();
                    box->reject();
                }
            });
            QTest::keyClick(field, Qt::Key_Return);
            if (dialog->isVisible()) dialog->reject();
        });
    }
    std::string dir_;
    std::string refused_;
    bool ok_live_ = false;
    QtPrompter dialogs_;
};

// `window fopen` and `window fsave` ask for an existing file with their
// default extension: buf stands for buf.log; a file named as typed keeps
// its name on opening.
TEST_F(FileDialogTest, ATypedNameTakesTheDefaultExtensionBeforeTheCheck) {
    write_file(dir_ + "/buf.log", "log\n");
    write_file(dir_ + "/notes", "no extension\n");
    write_file(dir_ + "/notes.log", "log\n");
    const struct {
        bool save;
        const char* typed;
        const char* chosen;
    } cases[] = {
        {false, "buf", "buf.log"},
        {false, "notes", "notes"},
        {false, "buf.log", "buf.log"},
        {true, "buf", "buf.log"},
        {true, "notes", "notes.log"},
    };
    for (const auto& c : cases) {
        win_file_dialog_reset();
        refused_.clear();
        type_name_and_enter(dir_ + "/" + c.typed);
        const std::string got = win_ask_file(c.save, "Pick", {"Logs (*.log)"}, "log", "");
        EXPECT_EQ(got, dir_ + "/" + c.chosen) << c.typed << (c.save ? " saving" : " opening") << ": " << refused_;
        if (std::string(c.typed) == "buf") {
            EXPECT_TRUE(ok_live_) << (c.save ? "saving" : "opening");
        }
    }
}

// Double quotes in a typed name would make the dialog read it as several
// names and save under one part; the name is refused and nothing chosen.
TEST_F(FileDialogTest, ANameToSaveWithDoubleQuotesIsRefused) {
    for (const char* typed : {"we ird\"q\";.do", "\"q\"", "a\"b.do"}) {
        refused_.clear();
        type_name_and_enter(dir_ + "/" + typed);
        const std::string got = win_ask_file(true, "Save do-file", {"Do files (*.do)"}, "do", "", nullptr, false);
        EXPECT_EQ(got, "") << typed;
        EXPECT_NE(refused_.find("may not hold a double quote"), std::string::npos) << typed << ": " << refused_;
    }
}

}  // namespace
