#pragma once
// The host menu drawn into the machine's picture, as the window shows it: a box in the middle,
// its title on the frame, one line an entry, the selected one in reverse, in the ROM font of the
// picture's line count (8 x 16 on 350 lines and more, 8 x 8 below); a list taller than the
// picture shows the entries around the selected one.
#include "pc/video/screen_picture.hpp"

#include <string>
#include <vector>

namespace frontend {

void draw_menu_box(pc::Picture& picture, const std::string& title,
                   const std::vector<std::string>& lines, std::size_t selected);

} // namespace frontend
