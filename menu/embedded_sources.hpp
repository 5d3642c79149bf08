#pragma once
// The menu program's own code: the .prg files and their header of constants in menu/, built
// into WENKMENU, which compiles them when it starts without a program file of the user's.
#include <span>
#include <string_view>

namespace menu {

struct EmbeddedSource {
    std::string_view name; // "WENKMENU.PRG", as #include names it
    std::string_view text;
};

// The main file (WENKMENU.PRG, which holds the main procedure) first, then the others.
std::span<const EmbeddedSource> embedded_sources();

// The embedded file of that name, case not counting; none when there is no such file.
const EmbeddedSource* find_embedded_source(std::string_view name);

} // namespace menu
