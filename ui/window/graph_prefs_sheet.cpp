// The graph preference dialogs of orvexw: the Graph Preferences sheet, the
// graph copy options and the naming of a saved scheme.
#include "ui/window/graph_prefs_sheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

#include "graphics/gph_prefs.h"
#include "graphics/gph_prefs_store.h"
#include "graphics/gph_print.h"
#include "ui/common/prompt.h"
#include "ui/window/frame.h"
#include "ui/window/graph_window.h"

namespace {

// Row i of the Magnifications page shows label i and edits mag[i], so the order here must follow
// that array. If GPH_MAG_COUNT grew past these eleven labels, the code would still compile and the
// new rows would get a null label.
constexpr const char* MAG_LABELS[GPH_MAG_COUNT] = {"Overall",  "Horiz.",   "Vert.",    "All Sym.",
                                                   "Symbol O", "Symbol S", "Symbol T", "Symbol o",
                                                   "Symbol d", "Symbol p", "Symbol ."};
// Entry i names the flag that check_field() returns for i; the two lists must be reordered
// together.
constexpr const char* CHECK_LABELS[5] = {"Display thicknesses on screen", "Print/copy in color",
                                         "Print/copy background color", "Print logo", "Use Windows fonts"};

// The 16 custom colours of the colour dialog, kept between calls.
std::vector<unsigned> s_custom(16, 0xFFFFFF);

// Maps a checkbox index to its flag so that loading, storing and restoring can share one loop. The
// index is not checked and must lie in 0 to 4. It takes a non-const reference, so it can point
// into the live preferences or into a saved copy.
int* check_field(GraphPrefs& p, int i) {
    int* fields[5] = {&p.show_thick, &p.print_color, &p.print_background, &p.print_logo, &p.win_fonts};
    return fields[i];
}

// Reads the live preferences, so a caller must store a new colour before asking for its swatch.
QString swatch_css(int pen) {
    const GraphPrefs& p = g_gph_prefs;
    return QString("background-color: rgb(%1,%2,%3); border: 1px solid black")
        .arg(p.red[pen] & 0xFF)
        .arg(p.green[pen] & 0xFF)
        .arg(p.blue[pen] & 0xFF);
}

// Without a Graph window the replay returns at once, and while a graph is being drawn it only
// marks the image stale, so callers may use this at any time.
void redraw() { win_gph_replay(); }

}  // namespace

// The values each page found when it opened, and its controls.
struct GraphPrefsSheet::Pages {
    // Copied when Pages is constructed, before any control exists that could change a preference.
    // Apply does not refresh it, so Cancel after Apply also undoes what was applied.
    GraphPrefs found = g_gph_prefs;
    QTabWidget* tabs = nullptr;
    QWidget* thick_page = nullptr;
    // Stays null when the sheet opens without a Graph window; its users test for that.
    QPushButton* apply = nullptr;
    QLabel* swatches[10] = {};
    QLineEdit* mags[GPH_MAG_COUNT] = {};
    // Slot pen - 1 holds the slider of pens 1 to 9; the background, pen 0, has no thickness.
    QSlider* thick[9] = {};
    QCheckBox* checks[5] = {};
};

// Colours, thicknesses and checkboxes write to g_gph_prefs from their handlers, while
// magnifications stay in their edit fields until apply() reads them.
GraphPrefsSheet::GraphPrefsSheet(QWidget* owner) : QDialog(owner), pages_(std::make_unique<Pages>()) {
    setObjectName("GraphPrefs");
    setWindowTitle("Graph Preferences");
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("pages");
    // The sheet is made wide enough for every tab to show, never scrolled
    // behind arrows or shortened.
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
    pages_->tabs = tabs;

    auto* colours = new QWidget;
    colours->setObjectName("COLORS");
    auto* cg = new QGridLayout(colours);
    for (int pen = 0; pen < 10; ++pen) {
        auto* b = new QPushButton(pen == 0 ? QString("Background") : QString("Pen %1").arg(pen), colours);
        b->setObjectName(QString("pen%1").arg(pen));
        auto* s = new QLabel(colours);
        s->setFixedSize(40, 16);
        s->setStyleSheet(swatch_css(pen));
        pages_->swatches[pen] = s;
        cg->addWidget(b, pen, 0);
        cg->addWidget(s, pen, 1);
        // The pen is captured by value because the loop variable is gone by the time a button is
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, pen] { pick_colour(pen); });
    }
    tabs->addTab(colours, "Colors");

    auto* mags = new QWidget;
    mags->setObjectName("MAG");
    auto* mf = new QFormLayout(mags);
    for (int i = 0; i < GPH_MAG_COUNT; ++i) {
        auto* e = new QLineEdit(QString::number(g_gph_prefs.mag[i]), mags);
        e->setObjectName(QString("mag%1").arg(i));
        // The validator limits what can be typed, but a field may still be left empty, which
        // toInt() in apply() turns into 0.
        e->setValidator(new QIntValidator(0, 999999, e));
        connect(e, &QLineEdit::textEdited, this, [this] { changed(); });
        pages_->mags[i] = e;
        mf->addRow(MAG_LABELS[i], e);
    }
    pages_->mags[0]->selectAll();
    pages_->mags[0]->setFocus();
    tabs->addTab(mags, "Magnifications");

    auto* thick = new QWidget;
    thick->setObjectName("THICK");
    pages_->thick_page = thick;
    auto* tg = new QGridLayout(thick);
    for (int pen = 1; pen <= 9; ++pen) {
        auto* s = new QSlider(Qt::Horizontal, thick);
        s->setObjectName(QString("thick%1").arg(pen));
        s->setRange(1, 9);
        // Clamps only what is shown: a stored 12 puts the slider at 9 and a stored 0 puts it at 1.
        // The preference itself keeps its value until the slider is moved.
        s->setValue(std::max(1, std::min(9, g_gph_prefs.thickness[pen])));
        auto* v = new QLabel(QString::number(s->value()), thick);
        pages_->thick[pen - 1] = s;
        tg->addWidget(new QLabel(QString("Pen %1").arg(pen), thick), pen - 1, 0);
        tg->addWidget(s, pen - 1, 1);
        tg->addWidget(v, pen - 1, 2);
        // Connected after setValue(), so that opening the sheet neither rewrites a thickness nor
        // counts as a change.
        connect(s, &QSlider::valueChanged, this, [this, pen, v](int value) {
            v->setText(QString::number(value));
            g_gph_prefs.thickness[pen] = value;
            changed();
        });
    }
    tabs->addTab(thick, "Line Thickness");

    auto* checks = new QWidget;
    checks->setObjectName("CHECKS");
    auto* cl = new QVBoxLayout(checks);
    for (int i = 0; i < 5; ++i) {
        auto* c = new QCheckBox(CHECK_LABELS[i], checks);
        c->setObjectName(QString("check%1").arg(i));
        c->setChecked(*check_field(g_gph_prefs, i) != 0);
        pages_->checks[i] = c;
        cl->addWidget(c);
        // A click stores all five flags at once.
        connect(c, &QCheckBox::clicked, this, [this] {
            for (int k = 0; k < 5; ++k) *check_field(g_gph_prefs, k) = pages_->checks[k]->isChecked() ? 1 : 0;
            changed();
        });
    }
    tabs->addTab(checks, "Appearance");

    auto flags = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
    if (g_graph_view) flags |= QDialogButtonBox::Apply;
    auto* buttons = new QDialogButtonBox(flags, this);
    buttons->setObjectName("buttons");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The magnifications must be taken from their fields before the sheet closes, since no
        // handler has stored them.
        apply();
        accept();
    });
    // QDialog::reject is virtual, so this runs the override below, which restores the preferences
    // before closing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (QPushButton* a = buttons->button(QDialogButtonBox::Apply)) {
        // Apply is offered once something was changed.
        a->setEnabled(false);
        pages_->apply = a;
        connect(a, &QPushButton::clicked, this, [this] { apply(); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

void GraphPrefsSheet::pick_colour(int pen) {
    GraphPrefs& p = g_gph_prefs;
    PromptRequest req;
    req.kind = PromptKind::COLOUR;
    req.caption = "Color";
    // Packs the colour as 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF8000. The masks keep each
    // part from spilling into its neighbour.
    req.colour = static_cast<unsigned>((p.red[pen] & 0xFF) << 16 | (p.green[pen] & 0xFF) << 8 | (p.blue[pen] & 0xFF));
    req.custom_colours = s_custom;
    const PromptAnswer a = ui_ask(req);
    if (!a.accepted()) return;
    // Only a full set of 16 replaces the kept custom colours. A cancelled dialog has already
    // returned, so it changes neither these nor the pen.
    if (a.custom_colours.size() == 16) s_custom = a.custom_colours;
    // The shift binds tighter than the mask, so this is (colour >> 16) & 0xFF, the reverse of the
    // packing above.
    p.red[pen] = static_cast<int>(a.colour >> 16 & 0xFF);
    p.green[pen] = static_cast<int>(a.colour >> 8 & 0xFF);
    p.blue[pen] = static_cast<int>(a.colour & 0xFF);
    pages_->swatches[pen]->setStyleSheet(swatch_css(pen));
    changed();
}

void GraphPrefsSheet::changed() {
    if (pages_->apply) pages_->apply->setEnabled(true);
}

void GraphPrefsSheet::redraw_current() {
    // Greyed before the early returns below, so Apply goes grey even when no redraw follows.
    if (pages_->apply) pages_->apply->setEnabled(false);
    if (!g_graph_view) return;
    // Thicknesses show on the screen only when the preference says so.
    if (pages_->tabs->currentWidget() == pages_->thick_page && !g_gph_prefs.show_thick) return;
    redraw();
}

void GraphPrefsSheet::apply() {
    for (int i = 0; i < GPH_MAG_COUNT; ++i) g_gph_prefs.mag[i] = pages_->mags[i]->text().toInt();
    // Runs after mag is written and before the redraw, here and in reject() alike.
    gph_symbol_sizes();
    redraw_current();
}

// Restores field by field rather than assigning the whole structure, because the preferences also
// hold settings this sheet does not edit, such as the font and the copy sizes.
void GraphPrefsSheet::reject() {
    GraphPrefs& p = g_gph_prefs;
    const GraphPrefs& f = pages_->found;
    std::memcpy(p.red, f.red, sizeof p.red);
    std::memcpy(p.green, f.green, sizeof p.green);
    std::memcpy(p.blue, f.blue, sizeof p.blue);
    std::memcpy(p.mag, f.mag, sizeof p.mag);
    std::memcpy(p.thickness, f.thickness, sizeof p.thickness);
    // Goes through pages_->found because check_field() cannot take the const reference f. The
    // flags must be back before redraw_current(), which tests show_thick.
    for (int k = 0; k < 5; ++k) *check_field(p, k) = *check_field(pages_->found, k);
    gph_symbol_sizes();
    redraw_current();
    QDialog::reject();
}

// Defined here, where Pages is a complete type, as the unique_ptr needs to delete it.
GraphPrefsSheet::~GraphPrefsSheet() = default;

void win_gph_prefs_sheet() {
    GraphPrefsSheet sheet(g_ovframe);
    sheet.exec();
}

// ---------------------------------------------------------------- copy options

CopyOptionsDialog::CopyOptionsDialog(QWidget* owner) : QDialog(owner) {
    // Remembers all five copy settings, including the four edited by the advanced dialog, so
    // Cancel here also undoes values that dialog's OK has stored.
    const GraphPrefs& p = g_gph_prefs;
    copy_metafile_ = p.copy_metafile;
    x_res_ = p.x_res;
    y_res_ = p.y_res;
    x_ext_ = p.x_ext;
    y_ext_ = p.y_ext;
    setObjectName("COPYOPT1");
    setWindowTitle("Graph Copy Options");
    metafile_ = new QRadioButton("&Metafile (SVG)", this);
    bitmap_ = new QRadioButton("&Bitmap (PNG)", this);
    advanced_ = new QPushButton("&Advanced...", this);
    (p.copy_metafile ? metafile_ : bitmap_)->setChecked(true);
    // Set by hand because the toggled handler is connected only afterwards and misses the initial
    // choice.
    advanced_->setEnabled(p.copy_metafile != 0);
    // One connection serves both buttons: sibling radio buttons exclude each other, so choosing
    // the bitmap switches this one off and stores 0.
    connect(metafile_, &QRadioButton::toggled, this, [this](bool on) {
        g_gph_prefs.copy_metafile = on ? 1 : 0;
        advanced_->setEnabled(on);
    });
    connect(advanced_, &QPushButton::clicked, this, [this] {
        CopyOptions2Dialog advanced(this);
        advanced.exec();
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("&OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(metafile_);
    layout->addWidget(bitmap_);
    layout->addWidget(advanced_);
    layout->addWidget(buttons);
}

void CopyOptionsDialog::reject() {
    GraphPrefs& p = g_gph_prefs;
    p.copy_metafile = copy_metafile_;
    p.x_res = x_res_;
    p.y_res = y_res_;
    p.x_ext = x_ext_;
    p.y_ext = y_ext_;
    QDialog::reject();
}

CopyOptions2Dialog::CopyOptions2Dialog(QWidget* owner) : QDialog(owner) {
    const GraphPrefs& p = g_gph_prefs;
    setObjectName("COPYOPT2");
    setWindowTitle("Advanced Graph Metafile Copy Options");
    const char* labels[4] = {"Horizontal Res:", "Vertical Res:", "Horizontal Size (mm):", "Vertical Size (mm):"};
    // Extents are kept in hundredths of a millimetre and shown in whole ones; the integer division
    // drops the rest, so 12345 appears as 123.
    const int values[4] = {p.x_res, p.y_res, p.x_ext / 100, p.y_ext / 100};
    auto* form = new QFormLayout;
    for (int i = 0; i < 4; ++i) {
        edits_[i] = new QLineEdit(QString::number(values[i]), this);
        edits_[i]->setObjectName(QString("edit%1").arg(i));
        // No bounds are given, so zero and negative numbers can be typed; the range is left to the
        // setters called in accept().
        edits_[i]->setValidator(new QIntValidator(edits_[i]));
        form->addRow(labels[i], edits_[i]);
    }
    edits_[0]->selectAll();
    edits_[0]->setFocus();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel("Note:  25 mm. = 1 in.", this));
    layout->addWidget(new QLabel("201168 mm. = 1 furlong", this));
    layout->addWidget(buttons);
}

void CopyOptions2Dialog::accept() {
    GraphPrefs& p = g_gph_prefs;
    // Each value goes to its setter separately, so one refused entry does not hold back the
    // others. An empty field arrives as 0.
    gph_copy_set_res(&p.x_res, edits_[0]->text().toLongLong());
    gph_copy_set_res(&p.y_res, edits_[1]->text().toLongLong());
    gph_copy_set_size_mm(&p.x_ext, edits_[2]->text().toLongLong());
    gph_copy_set_size_mm(&p.y_ext, edits_[3]->text().toLongLong());
    QDialog::accept();
}

void win_gph_copyopt_dialog() {
    CopyOptionsDialog dialog(g_ovframe);
    dialog.exec();
}

// ---------------------------------------------------------------- schemes

void win_gscheme_load(int id) {
    // Only a result of 0 leads to a redraw; after any other the picture stays as it is.
    if (gph_scheme_load(id) == 0) redraw();
}

bool win_gscheme_save(int id) {
    const int n = id - GPH_SCHEME_SAVE_ID;
    // Must come before the name lookup, which uses n as an index. Slots count from 1: with the
    // base of 60, id 61 means scheme 1.
    if (n < 1 || n > GPH_SCHEMES) return false;
    QDialog dialog(g_ovframe);
    dialog.setObjectName("GPREFSAVE");
    dialog.setWindowTitle("Save Graph Preferences");
    auto* name = new QLineEdit(QString::fromLatin1(g_gph_scheme_names[n]), &dialog);
    name->setObjectName("name");
    name->setMaxLength(GPH_SCHEME_NAME_MAX);
    // The field starts with the keyboard and the shown name selected, so
    // that typing replaces it.
    name->selectAll();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow("Name:", name);
    form->addRow(buttons);
    name->setFocus();
    if (dialog.exec() != QDialog::Accepted) return false;
    // Latin-1 takes one byte per character, so the length limit holds for bytes too. The temporary
    // array lives until the call returns, which keeps constData() valid. The full id is passed,
    // not n.
    return gph_scheme_save(id, name->text().toLatin1().left(GPH_SCHEME_NAME_MAX).constData()) == 0;
}
