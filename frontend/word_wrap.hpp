#pragma once
// Text broken into lines at spaces, for a notice in a terminal narrower than the text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

// Lines of at most `width` characters (at least one line); a word longer than a line is cut.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width);

} // namespace frontend
