// The data editor's window driven without the toolkit's headers, for the benchmark.
#pragma once

// Milliseconds of each step, each until the grid has been painted again.
struct EditorStepTimes {
    double open = 0, end = 0, page_down = 0, sort = 0, paste = 0;
};
// Runs edit on the data in memory in an offscreen frame: End, Page Down,
// Sort on the first column and a paste of the text from the first cell,
// then closes the window. False when the window could not be run.
bool win_editor_time_steps(const char* paste_text, EditorStepTimes* times);
