#pragma once
// A shown text page as the trace writes it:
//   "rows":   one string per row, the glyphs as UTF-8 (code page 437; code 0 as a blank)
//   "attrs":  one string per row, two upper-case hex digits per cell
//   "cursor": [row, column, shown], row and column from 0
#include "pc/video/text_screen.hpp"

#include <nlohmann/json.hpp>

namespace frontend {

void add_screen_fields(nlohmann::ordered_json& event, const pc::TextScreen& screen);

// An event as one line of text; bytes that are not UTF-8 come out as U+FFFD.
std::string json_line(const nlohmann::ordered_json& event);

} // namespace frontend
