// The Graph window of orvexw: the graph drawn live into an image that the
// window shows, replayed into a new image when the window's size changes,
// and copied to the clipboard.
#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "ui/window/graph_window_entry.h"

class GraphView : public QWidget {
    Q_OBJECT
public:
    explicit GraphView(QWidget* parent = nullptr);
    ~GraphView() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The Graph window's view while the window exists.
extern QPointer<GraphView> g_graph_view;
// The image the window shows.
const QImage& win_gph_image();
// Redraws the graph into a new image of the window's size (nothing
// without a window); while a graph is being recorded the image is only
// marked stale and the replay waits for the graph's end, so that the
// display list is never cut short.
void win_gph_replay();
// win_gph_copy (graph_window_entry.h) puts the graph on the clipboard: with
// copy-as-metafile an SVG of the metafile settings together with a PNG of
// it, else a PNG of the window's size.
// Ends the wait cursor of a graph still open when the program waits for
// the user's next command (a do-file stopped between gph open and close).
void win_gph_wait_end();
// "&Fonts": the user picks the graph font; Windows fonts are turned on and
// the graph redrawn. True when a font was picked.
bool win_gph_choose_font();
