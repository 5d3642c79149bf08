// The language: the input up to its first NUL is a whole WENKMENU program (procedures,
// statements, commands, directives), compiled and run; what follows is macro text, stored in a
// variable and expanded with &. Drive C: is a folder of the run's own, so the library's file
// functions have somewhere to write, with a small table, PEOPLE.DBF (NAME C(10), AGE N(3)), for
// the database commands to open.
#include "fuzz_support.hpp"
#include "menu/menu_program.hpp"

#include <fstream>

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

// Two records, ANN 30 and BOB 25 (deleted).
void write_people(const std::filesystem::path& folder) {
    constexpr std::size_t header_length = 32 + 2 * 32 + 1;
    std::string table(header_length, '\0');
    table[0] = 0x03;
    table[4] = 2;
    table[8] = char(header_length);
    table[10] = 14;
    table.replace(32, 4, "NAME");
    table[32 + 11] = 'C';
    table[32 + 16] = 10;
    table.replace(64, 3, "AGE");
    table[64 + 11] = 'N';
    table[64 + 16] = 3;
    table[header_length - 1] = 0x0D;
    table += " ANN        30*BOB        25\x1A";
    std::ofstream(folder / "PEOPLE.DBF", std::ios::binary) << table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ScratchFolder drive_c;
    frontend::RunOptions options = fuzz::headless_options();
    options.machine.drives.push_back(fuzz::drive_on('C', drive_c.path()));
    options.machine.current_drive = 'C';
    write_people(drive_c.path());
    auto program = std::make_unique<menu::MenuProgram>(
        menu::MenuOptions{.script = script_of(fuzz::text_of(data, size))});
    fuzz::run(options, frontend::parse_key_script("<Enter>ab<Esc>"), std::move(program),
              "C:\\WENK\\WENKMENU.EXE", " FUZZ.PRG");
    return 0;
}
