// The records a piece of drawing leaves in the display list, as text lines,
// for tests of what graph code draws.
#pragma once

#include <functional>
#include <string>
#include <vector>

using Ops = std::vector<std::string>;

// Opens a graph with graphics off and a .gph file attached, runs draw, ends
// the graph and reads the stream written back without the page and the text size every graph
// begins with. Lines read "line r1 c1 r2 c2 s<style>", "text '<text>' row
// col v<vertical> a<align>", "size h w", "pen p", "point <symbol> row col",
// "psize <symbol> row col size", "box r1 c1 r2 c2 s<shade>", "pie row col
// radius angle1 angle2 s<shade>", "clear r1 c1 r2 c2", else "code <code>".
Ops gph_test_recorded(const std::function<void()>& draw);
// The records of a stream held in bytes (a saved .gph file), after its page
// record, as the same lines.
Ops gph_test_stream_ops(const std::string& bytes);
// The numbers of a record line after its word (text records: after the
// quoted text).
std::vector<long> record_numbers(const std::string& op);
