// The about box: the program's identification lines and the machine's physical memory.
#pragma once

class QWidget;

// Runs the about box modally over the owner (the frame when null).
void win_about_box(QWidget* owner = nullptr);
