/*
 * Runs the menu language's run time on the menu library, with source files given by the caller or
 * built in. MenuProgram::run makes the library first, because the run time is built on its
 * terminal driver. The built-in source carries a finder that answers from the embedded files,
 * never from the disk.
 */
#include "menu/menu_program.hpp"

#include "menu/embedded_sources.hpp"
#include "menu/menu_library.hpp"

#include <optional>

namespace menu {

runtime::ProgramSource built_in_source() {
    runtime::ProgramSource source;
    for (const EmbeddedSource& file : embedded_sources()) {
        // Only these are compiled as program files; the header is reached through the finder, when
        // a file includes it.
        if (file.name.ends_with(".PRG")) {
            source.files.push_back({std::string(file.name), std::string(file.text)});
        }
    }
    source.finder = [](std::string_view name,
                       std::string_view) -> std::optional<runtime::SourceText> {
        if (const EmbeddedSource* found = find_embedded_source(name)) {
            return runtime::SourceText{std::string(found->name), std::string(found->text)};
        }
        return std::nullopt;
    };
    return source;
}

std::uint8_t MenuProgram::run(guest::ProgramContext& context) {
    MenuLibrary library(context, options_.snow_free);
    runtime::Runtime runtime(context, library.terminal());
    if (options_.source.files.empty()) {
        runtime.run_program(library, options_.script);
    }
    runtime.run_program(library, options_.source);
}

std::unique_ptr<guest::Program> built_in_menu_program() {
    MenuOptions options;
    options.source = built_in_source();
    return std::make_unique<MenuProgram>(std::move(options));
}

} // namespace menu
