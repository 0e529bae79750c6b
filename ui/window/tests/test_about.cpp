// The about box and the about command.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>

#include "ui/window/tests/harness.h"
#include "ui/common/about_text.h"
#include "ui/window/about_box.h"

namespace {

// Checks the about box from inside its own modal loop. The posted action copies the labels out and
// presses Return, which lets win_about_box come back; the comparisons follow once the box is gone.
TEST_F(WindowTest, AboutBoxShowsTheLinesAndMemoryAndClosesOnEnter) {
    // Should the action never run, these keep their empty values and the checks below fail.
    QString lines[3], total, available;
    bool ok_is_default = false;
    post_to_modal([&](QWidget* box) {
        EXPECT_EQ(box->objectName(), "ABOUTBOX");
        const char* ids[3] = {"1101", "1102", "1103"};
        for (int i = 0; i < 3; ++i)
            if (auto* l = box->findChild<QLabel*>(ids[i])) lines[i] = l->text();
        if (auto* l = box->findChild<QLabel*>("1109")) total = l->text();
        if (auto* l = box->findChild<QLabel*>("1110")) available = l->text();
        if (auto* b = box->findChild<QPushButton*>("1")) ok_is_default = b->isDefault();
        QTest::keyClick(box, Qt::Key_Return);
    });
    win_about_box();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i], about_line(i));
    EXPECT_TRUE(ok_is_default);
    unsigned long long t = 0, a = 0;
    ASSERT_TRUE(about_memory_kb(&t, &a));
    EXPECT_EQ(total, QString("%1 KB").arg(t));
    // Available memory can change between the two readings, so only the unit is compared.
    EXPECT_TRUE(available.endsWith(" KB"));
}

}  // namespace
