// The Graph window driven without the toolkit's headers, for programs such
// as the benchmarks.
#pragma once

// Starts the offscreen application and shows the frame at the size given,
// once.
void win_gph_offscreen_frame(int width, int height);
// Closes the frame that win_gph_offscreen_frame showed, and ends the
// application it started.
void win_gph_offscreen_end();
// Resizes the Graph window and lets the resize take effect; false when
// there is no Graph window.
bool win_gph_resize(int width, int height);
// Puts the graph on the clipboard as the Copy command does.
void win_gph_copy();
