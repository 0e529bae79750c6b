// The frame and its child windows placed by the layout, and the window fonts made for the toolkit.
#include "ui/window/window_layout.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>

#include <QFontInfo>
#include <QFontMetricsF>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "ui/common/font_faces.h"
#include "ui/common/prompt.h"
#include "ui/common/pump.h"
#include "engine/front_end.h"
#include "ui/window/doedit_window.h"
#include "ui/window/frame.h"

namespace {

QPointer<QMdiSubWindow> s_windows[LAYOUT_SLOTS];

void place(int slot) {
    QMdiSubWindow* w = s_windows[slot];
    if (!w) return;
    const LayoutSlot& s = g_layout.slots[slot];
    w->setGeometry(s.x, s.y, s.width, s.height);
    // The Command window stays hidden while the data editor or a user
    // dialog owns input, whatever the layout says.
    w->setVisible(s.shown != 0 && (slot != SLOT_COMMAND || g_input_owner == INPUT_NONE));
}

// Writes a window's place into its slot whenever the window moves or is
// resized, the shown flag kept; a minimised window keeps the place it had.
class SlotTracker : public QObject {
public:
    SlotTracker(int slot, QMdiSubWindow* window) : QObject(window), slot_(slot), window_(window) {
        setObjectName(NAME);
    }
    static constexpr const char* NAME = "SlotTracker";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (watched == window_ && (t == QEvent::Move || t == QEvent::Resize) && !window_->isMinimized() &&
            !window_->isMaximized() &&
            s_windows[slot_] == window_) {
            const QRect r = window_->geometry();
            win_layout_set(slot_, g_layout.slots[slot_].shown, r.x(), r.y(), r.width(), r.height());
        }
        return false;
    }

private:
    int slot_;
    QMdiSubWindow* window_;
};

}  // namespace

void win_layout_track(int slot) {
    QMdiSubWindow* w = win_layout_window(slot);
    if (!w || w->findChild<QObject*>(SlotTracker::NAME, Qt::FindDirectChildrenOnly)) return;
    w->installEventFilter(new SlotTracker(slot, w));
}

void win_layout_attach(int slot, QMdiSubWindow* window) {
    if (slot < 0 || slot >= LAYOUT_SLOTS) return;
    s_windows[slot] = window;
    place(slot);
}

QMdiSubWindow* win_layout_window(int slot) {
    return slot >= 0 && slot < LAYOUT_SLOTS ? s_windows[slot].data() : nullptr;
}

void win_layout_follow() {
    if (g_ovframe) {
        const FrameRect& f = g_layout.frame;
        g_ovframe->move(f.x, f.y);
        g_ovframe->resize(f.width, f.height);
    }
    for (int i = 0; i < LAYOUT_SLOTS; ++i) place(i);
    doed_follow_layout();
}

void win_layout_capture() {
    if (g_ovframe) {
        const QPoint p = g_ovframe->pos();
        const QSize s = g_ovframe->size();
        g_layout.frame = {static_cast<int16_t>(p.x()), static_cast<int16_t>(p.y()),
                          static_cast<int16_t>(s.width()), static_cast<int16_t>(s.height())};
    }
    for (int i = 0; i < LAYOUT_SLOTS; ++i) {
        QMdiSubWindow* w = s_windows[i];
        if (!w) continue;
        const QRect r = w->geometry();
        win_layout_set(i, w->isVisibleTo(w->parentWidget()) ? 1 : 0, r.x(), r.y(), r.width(), r.height());
    }
}

void win_layout_reload() {
    layout_load();
    win_layout_follow();
    win_fonts_load_all();
}

void win_layout_apply_defaults() {
    win_layout_defaults();
    win_layout_follow();
    win_fonts_default_all();
    win_results_set_linegap(1);
}

namespace {

// The largest pixel size at which the family's advance does not pass the
// width (at least 1), measured once for each family and width.
int pixel_size_for_advance(const char* family, int width) {
    static std::map<std::pair<std::string, int>, int> known;
    const auto key = std::make_pair(std::string(family), width);
    const auto found = known.find(key);
    if (found != known.end()) return found->second;
    QFont f{QString::fromUtf8(family)};
    int best = 1;
    for (int size = 2; size <= 4 * width + 8; ++size) {
        f.setPixelSize(size);
        // A sixty-fourth of a pixel is the face's rounding, not a wider glyph.
        if (QFontMetricsF(f).horizontalAdvance(QLatin1Char('0')) > width + 1.0 / 64) break;
        best = size;
    }
    known.emplace(key, best);
    return best;
}

}  // namespace

QFont win_qfont(const WinFont& font) {
    const FaceChoice face = font_face_for(font.face, font.height, font.width);
    QFont f = face.family ? QFont(QString::fromUtf8(face.family)) : QApplication::font();
    if (face.pixel_size > 0) f.setPixelSize(face.pixel_size);
    else if (face.cell_width > 0) f.setPixelSize(pixel_size_for_advance(face.family, face.cell_width));
    if (font.weight > 0) f.setWeight(static_cast<QFont::Weight>(font.weight > 1000 ? 1000 : font.weight));
    f.setItalic(font.italic != 0);
    f.setUnderline(font.underline != 0);
    f.setStrikeOut(font.strikeout != 0);
    // Pitch 1 in the low bits asks for a fixed-pitch face.
    if ((font.pitch_family & 3) == 1) f.setFixedPitch(true);
    return f;
}

bool win_font_ask(WinFont* font, bool fixed_pitch_only) {
    // The dialog starts from the face, size and weight that painting uses,
    // not from the record's names, which stand for other faces here.
    const QFontInfo shown(win_qfont(*font));
    PromptRequest r;
    r.kind = PromptKind::FONT;
    r.caption = "Font";
    r.font.face = shown.family().toStdString();
    r.font.height = -shown.pixelSize();
    r.font.weight = shown.weight();
    r.font.italic = shown.italic();
    r.font.fixed_pitch_only = fixed_pitch_only;
    const PromptAnswer a = ui_ask(r);
    if (!a.accepted()) return false;
    // OK without a change keeps the record, so the text stays as it was.
    if (a.font.face == r.font.face && a.font.height == r.font.height && a.font.weight == r.font.weight &&
        a.font.italic == r.font.italic)
        return true;
    std::snprintf(font->face, sizeof font->face, "%s", a.font.face.c_str());
    font->height = a.font.height;
    font->weight = a.font.weight;
    font->italic = a.font.italic ? 1 : 0;
    font->width = 0;
    return true;
}

bool win_font_choose(int which) {
    if (which < 0 || which >= WINDOW_FONTS) return false;
    // The character-cell windows offer fixed-pitch faces only.
    const bool grid = which == FONT_RESULTS || which == FONT_LOG || which == FONT_VIEWER || which == FONT_EDITOR;
    if (!win_font_ask(&g_window_fonts[which], grid)) return false;
    if (g_font_changed) g_font_changed(which);
    return true;
}
