// The graph preference dialogs of orvexw: the Graph Preferences sheet, the
// graph copy options and the naming of a saved scheme.
#pragma once
#include <QDialog>

#include <memory>

class QLineEdit;
class QRadioButton;
class QPushButton;

// The Graph Preferences sheet: pages "Colors", "Magnifications", "Line
// Thickness" and "Appearance". What the user changes takes effect at once
// (magnifications on Apply or OK); Cancel puts every page's values back.
// Apply and Cancel redraw the graph once, as the page shown asks: the
// thickness page only while thicknesses show on the screen. Without a
// Graph window there is no Apply button; with one, Apply is offered once
// something was changed.
class GraphPrefsSheet : public QDialog {
    Q_OBJECT
public:
    explicit GraphPrefsSheet(QWidget* owner);
    ~GraphPrefsSheet() override;
    void apply();
    void reject() override;
    // Picks the colour of pen i (0: the background) through the colour
    // dialog.
    void pick_colour(int pen);

private:
    void changed();
    void redraw_current();
    struct Pages;
    std::unique_ptr<Pages> pages_;
};

// Runs the sheet modally, owned by the frame.
void win_gph_prefs_sheet();

// "Graph Copy Options": the clipboard's picture or bitmap, and the
// advanced metafile settings; Cancel puts back what the dialog found.
class CopyOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CopyOptionsDialog(QWidget* owner);
    void reject() override;
    QRadioButton* metafile() const { return metafile_; }
    QRadioButton* bitmap() const { return bitmap_; }
    QPushButton* advanced() const { return advanced_; }

private:
    QRadioButton* metafile_;
    QRadioButton* bitmap_;
    QPushButton* advanced_;
    int copy_metafile_, x_res_, y_res_, x_ext_, y_ext_;
};
// "Advanced Graph Metafile Copy Options": resolutions and sizes in whole
// millimetres; OK keeps each value that lies within 1 to 32767 (sizes in
// 0.01 mm) and leaves the others as they were.
class CopyOptions2Dialog : public QDialog {
    Q_OBJECT
public:
    explicit CopyOptions2Dialog(QWidget* owner);
    void accept() override;
    QLineEdit* edit(int i) const { return edits_[i]; }

private:
    QLineEdit* edits_[4];
};
void win_gph_copyopt_dialog();

// Loads the defaults (50) or a scheme (51 to 58) and redraws the graph.
void win_gscheme_load(int id);
// Asks the scheme's name ("Save Graph Preferences", at most 8 characters)
// and saves scheme id - 60 under it; false when cancelled.
bool win_gscheme_save(int id);
