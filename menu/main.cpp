// WENKMENU [OPTIONS] SCRIPT: the menu program on the emulated PC, its code a script file.
#include "frontend/entry.hpp"
#include "frontend/options.hpp"
#include "menu/menu_program.hpp"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string read_script(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) {
        throw frontend::BadOption("cannot read the script " + path.string());
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path script;
    const CLI::Option* snow_free = nullptr;
    const frontend::ProgramDescription description{
        "WENKMENU",
        "C:\\WENK\\WENKMENU.EXE",
        [&](CLI::App& app) {
            app.add_option("SCRIPT", script,
                           "The program's code: expressions, assignments and ? or ?? lines, "
                           "one a line, // comments")
                ->required()
                ->check(CLI::ExistingFile);
            // --snow-free also configures the run time for snow-free output (retrace writes).
            snow_free = app.get_option_no_throw("--snow-free");
        },
        [&] { return " " + script.filename().string(); },
        [&]() -> std::unique_ptr<guest::Program> {
            const bool retrace = snow_free != nullptr && snow_free->count() > 0;
            return std::make_unique<menu::MenuProgram>(
                menu::MenuOptions{read_script(script), retrace ? menulib::SnowFreeOutput::yes
                                                               : menulib::SnowFreeOutput::no});
        },
    };
    return frontend::main(argc, argv, description);
}
