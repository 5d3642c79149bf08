#pragma once
// The attribute bytes that the run time's colour words (runtime/colour.hpp) give.
#include "menulib/terminal/terminal_state.hpp"

#include <cstdint>

namespace menulib {

enum class Display { monochrome, colour };

std::uint8_t attribute_of(ColourPair pair, Display display);
// The border colour as the CGA colour select register takes it.
std::uint8_t border_colour_of(std::uint16_t border_word);
// A pair that gives the attribute byte itself, foreground low and background high nibble.
ColourPair raw_pair_of(std::uint8_t attribute);

} // namespace menulib
