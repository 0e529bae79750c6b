// The frame and its child windows placed by the layout, and the window fonts made for the toolkit.
#include "ui/window/window_layout.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>

#include <cstdio>

#include "ui/common/font_faces.h"
#include "ui/common/prompt.h"
#include "ui/window.h"
#include "ui/window/doedit_window.h"
#include "ui/window/frame.h"

namespace {

QPointer<QMdiSubWindow> s_windows[LAYOUT_SLOTS];

void place(int slot) {
    QMdiSubWindow* w = s_windows[slot];
    if (!w) return;
    const LayoutSlot& s = g_layout.slots[slot];
    w->setGeometry(s.x, s.y, s.width, s.height);
    w->setVisible(s.shown != 0);
}

}  // namespace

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

QFont win_qfont(const WinFont& font) {
    const FaceChoice face = font_face_for(font.face, font.height);
    QFont f = face.family ? QFont(QString::fromUtf8(face.family)) : QApplication::font();
    if (face.pixel_size > 0) f.setPixelSize(face.pixel_size);
    if (font.weight > 0) f.setWeight(static_cast<QFont::Weight>(font.weight > 1000 ? 1000 : font.weight));
    f.setItalic(font.italic != 0);
    f.setUnderline(font.underline != 0);
    f.setStrikeOut(font.strikeout != 0);
    // Pitch 1 in the low bits asks for a fixed-pitch face.
    if ((font.pitch_family & 3) == 1) f.setFixedPitch(true);
    return f;
}

bool win_font_ask(WinFont* font, bool fixed_pitch_only) {
    PromptRequest r;
    r.kind = PromptKind::FONT;
    r.caption = "Font";
    r.font.face = font->face;
    r.font.height = font->height;
    r.font.weight = font->weight;
    r.font.italic = font->italic != 0;
    r.font.fixed_pitch_only = fixed_pitch_only;
    const PromptAnswer a = ui_ask(r);
    if (!a.accepted()) return false;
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
    if (!win_font_ask(&g_window_fonts[which], which == FONT_RESULTS || which == FONT_LOG)) return false;
    if (g_font_changed) g_font_changed(which);
    return true;
}
