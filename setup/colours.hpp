#pragma once
// The installer's colour numbers: the 16 of the text palette, and 16 added for blinking, as the
// console takes them.
namespace setup::colour {

inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int green = 2;
inline constexpr int red = 4;
inline constexpr int light_grey = 7;
inline constexpr int light_blue = 9;
inline constexpr int light_green = 10;
inline constexpr int light_red = 12;
inline constexpr int yellow = 14;
inline constexpr int bright_white = 15;
inline constexpr int blinking = 16;
inline constexpr int blinking_dark_grey = blinking + 8;
inline constexpr int blinking_yellow = blinking + yellow;
inline constexpr int blinking_bright_white = blinking + bright_white;

} // namespace setup::colour
