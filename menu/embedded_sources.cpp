/*
 * Looks up a built-in source file by name with a linear scan that folds case byte by byte, and
 * returns a pointer into the table or null.
 */
#include "menu/embedded_sources.hpp"

#include <algorithm>
#include <cctype>

namespace menu {

const EmbeddedSource* find_embedded_source(std::string_view name) {
    const auto same = [name](const EmbeddedSource& source) {
        return std::ranges::equal(source.name, name, [](unsigned char a, unsigned char b) {
            return std::toupper(a) == std::toupper(b);
        });
    };
    const auto sources = embedded_sources();
    const auto found = std::ranges::find_if(sources, same);
    return found == sources.end() ? nullptr : &*found;
}

} // namespace menu
