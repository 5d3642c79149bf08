// WENKMENU [OPTIONS] SCRIPT: the menu program on the emulated PC, its code a script file.
#include "frontend/code_page_437.hpp"
#include "frontend/entry.hpp"
#include "frontend/options.hpp"
#include "frontend/utf8.hpp"
#include "menu/menu_program.hpp"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// How the script file is written.
enum class ScriptEncoding { utf8, code_page_437 };

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr const char* raw_bytes_hint = " (--cp437 reads the bytes as they stand)";

std::string place(const std::filesystem::path& path, int line, int column) {
    return path.string() + ", line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Pads to at least four digits, so 0xE9 gives U+00E9 while 0x1F600 gives U+1F600. Eight digits,
// the most 32 bits need, still fit the buffer with the prefix and the terminator.
std::string hex_code(char32_t character) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(character));
    return text;
}

// The program's code in code page 437, as the run time holds it.
std::string code_page_437_script(std::string_view text, const std::filesystem::path& path) {
    // The mark is an encoding signature and no part of the program, so it goes before the
    // conversion. The columns of a fault on the first line are therefore counted from the text
    // after it.
    if (text.starts_with(byte_order_mark)) {
        text.remove_prefix(byte_order_mark.size());
    }
    // Both conversion faults become a BadOption that names the file, line and column, so a bad
    // script is reported like any other bad argument.
    try {
        return frontend::dos_from_utf8(text);
    } catch (const frontend::NotUtf8& fault) {
        throw frontend::BadOption(place(path, fault.line, fault.column) + ": not UTF-8 text" +
                                  raw_bytes_hint);
    } catch (const frontend::NoDosGlyph& fault) {
        throw frontend::BadOption(
            place(path, fault.line, fault.column) + ": " + frontend::utf8_of(fault.character) +
            " (" + hex_code(fault.character) + ") is not in code page 437" + raw_bytes_hint);
    }
}

std::string read_script(const std::filesystem::path& path, ScriptEncoding encoding) {
    // Binary mode keeps line ends and control bytes as they are in the file, which --cp437
    // promises.
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A failed open sets failbit without eofbit and is reported here. An empty file opens normally
    // and gives an empty script.
    if (!file.good() && !file.eof()) {
        throw frontend::BadOption("cannot read the script " + path.string());
    }
    return encoding == ScriptEncoding::utf8 ? code_page_437_script(text, path) : text;
}

} // namespace

int main(int argc, char** argv) {
    // The lambdas below capture these by reference: the first hands them to the option parser, the
    // later ones read the parsed values. They must therefore outlive the call of frontend::main.
    std::filesystem::path script;
    bool raw_bytes = false;
    const CLI::Option* snow_free = nullptr;
    const frontend::ProgramDescription description{
        "WENKMENU",
        "C:\\WENK\\WENKMENU.EXE",
        [&](CLI::App& app) {
            // ExistingFile turns away a missing path or a directory while the options are parsed,
            // before read_script opens anything.
            app.add_option("SCRIPT", script,
                           "The program's code: expressions, assignments and ? or ?? lines, "
                           "one a line, // comments")
                ->required()
                ->check(CLI::ExistingFile);
            app.add_flag("--cp437", raw_bytes,
                         "The script is in code page 437 already: its bytes are read as they "
                         "stand (by default it is UTF-8)");
            // --snow-free also configures the run time for snow-free output (retrace writes).
            snow_free = app.get_option_no_throw("--snow-free");
        },
        [&] { return " " + script.filename().string(); },
        [&]() -> std::unique_ptr<guest::Program> {
            // The pointer stays null when no --snow-free option is defined, and that counts as not
            // asked for.
            const bool retrace = snow_free != nullptr && snow_free->count() > 0;
            return std::make_unique<menu::MenuProgram>(menu::MenuOptions{
                read_script(script,
                            raw_bytes ? ScriptEncoding::code_page_437 : ScriptEncoding::utf8),
                retrace ? menulib::SnowFreeOutput::yes : menulib::SnowFreeOutput::no});
        },
    };
    return frontend::main(argc, argv, description);
}
