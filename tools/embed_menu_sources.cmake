# Writes OUTPUT: the menu program's source files (SOURCES, a list; MAIN first) as a C++ table of
# names and texts (menu/embedded_sources.hpp). Each text becomes a raw string literal.
set(delimiter "wenk_prg")
set(entries "")
foreach(source IN LISTS SOURCES)
    get_filename_component(name "${source}" NAME)
    string(TOUPPER "${name}" name)
    file(READ "${source}" text)
    string(FIND "${text}" ")${delimiter}\"" clash)
    if(NOT clash EQUAL -1)
        message(FATAL_ERROR "${source} holds the raw string delimiter ${delimiter}")
    endif()
    string(APPEND entries "    {\"${name}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()
file(WRITE "${OUTPUT}.new"
"// Generated from menu/*.prg and menu/*.ch by tools/embed_menu_sources.cmake; do not edit.
#include \"menu/embedded_sources.hpp\"

namespace menu {
namespace {
constexpr EmbeddedSource sources[] = {
${entries}};
} // namespace

std::span<const EmbeddedSource> embedded_sources() {
    return sources;
}

} // namespace menu
")
# Only a changed text touches the file, so that an unchanged one rebuilds nothing.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
