// The language: the input up to its first NUL is a whole WENKMENU program (procedures,
// statements, commands, directives), compiled and run; what follows is macro text, stored in a
// variable and expanded with &. Drive C: is a folder of the run's own, so the
// library's file functions have somewhere to write.
#include "fuzz_support.hpp"
#include "menu/menu_program.hpp"

namespace {

// The macro text as an expression that gives it: runs of it in quotes, the quote characters
// and line ends as CHR().
std::string literal_of(std::string_view text) {
    std::string expression = "''";
    std::string run;
    const auto end_run = [&] {
        if (!run.empty()) {
            expression += "+'" + run + "'";
            run.clear();
        }
    };
    for (const char c : text) {
        if (c == '\'' || c == '\r' || c == '\n') {
            end_run();
            expression += "+CHR(" + std::to_string(static_cast<unsigned char>(c)) + ")";
        } else {
            run.push_back(c);
        }
    }
    end_run();
    return expression;
}

std::string script_of(std::string_view input) {
    const std::size_t split = input.find('\0');
    std::string script(input.substr(0, split));
    if (split != std::string_view::npos) {
        script += "\r\nfuzz_macro := " + literal_of(input.substr(split + 1)) + "\r\n? &fuzz_macro";
    }
    return script;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ScratchFolder drive_c;
    frontend::RunOptions options = fuzz::headless_options();
    options.machine.drives.push_back(fuzz::drive_on('C', drive_c.path()));
    options.machine.current_drive = 'C';
    auto program = std::make_unique<menu::MenuProgram>(
        menu::MenuOptions{.script = script_of(fuzz::text_of(data, size))});
    fuzz::run(options, frontend::parse_key_script("<Enter>ab<Esc>"), std::move(program),
              "C:\\WENK\\WENKMENU.EXE", " FUZZ.PRG");
    return 0;
}
