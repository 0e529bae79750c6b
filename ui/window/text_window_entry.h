// The text windows driven without the toolkit's headers, for programs such as the benchmarks.
#pragma once

// Shows the frame offscreen (see win_gph_offscreen_frame) with the
// Results, Command and Review windows and the pump in place.
void win_text_windows_offscreen(int width, int height);
// Lets the pending window events run (the coalesced repaints among them).
void win_text_windows_process_events();
