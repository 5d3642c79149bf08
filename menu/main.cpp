// WENKMENU [OPTIONS] FILE.prg [FILE.prg ...]: the menu program on the emulated PC, its code the
// source files given (the first holds the main procedure).
// WENKMENU --check [-I DIR] [--cp437] [FILE...]: compiles only, reports the faults, exit 0 or 1;
// without files it checks the menu program built in.
#include "frontend/code_page_437.hpp"
#include "frontend/entry.hpp"
#include "frontend/options.hpp"
#include "frontend/utf8.hpp"
#include "menu/menu_program.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

// How the source files are written.
enum class SourceEncoding { utf8, code_page_437 };

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr const char* raw_bytes_hint = " (--cp437 reads the bytes as they stand)";

std::string place(const std::filesystem::path& path, int line, int column) {
    return path.string() + ", line " + std::to_string(line) + ", column " + std::to_string(column);
}

// At least four digits, more when the character needs them: 0xE9 gives U+00E9, 0x1F600 gives
// U+1F600. Eight digits would still fit the buffer.
std::string hex_code(char32_t character) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(character));
    return text;
}

// The program's code in code page 437, as the run time holds it.
std::string code_page_437_text(std::string_view text, const std::filesystem::path& path) {
    // Taken off before the conversion, so a fault on the first line is placed by the text after
    // the mark.
    if (text.starts_with(byte_order_mark)) {
        text.remove_prefix(byte_order_mark.size());
    }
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

// std::tolower is defined only for unsigned char values and EOF, so the lambda takes each byte
// unsigned; a char above 7Fh could be negative.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The file of that name in the folder, whatever the case of either.
std::optional<std::filesystem::path> find_in(const std::filesystem::path& folder,
                                             std::string_view name) {
    std::error_code error;
    // The exact spelling is tried first: it spares the folder scan and wins where a case-sensitive
    // file system holds two names that differ only in case. The error code keeps a missing path
    // from throwing.
    const std::filesystem::path exact = folder / std::string(name);
    if (std::filesystem::is_regular_file(exact, error)) {
        return exact;
    }
    const std::filesystem::path wanted(std::string{name});
    // The name may carry a folder of its own: inc/DEFS.CH is looked for in folder/inc as defs.ch.
    // Only this last part is compared without case; the folder part must suit the file system.
    const std::filesystem::path within = folder / wanted.parent_path();
    const std::string leaf = lower(wanted.filename().string());
    // A folder that cannot be opened gives an iterator already at its end, so the search falls
    // through to the nullopt below.
    for (const auto& entry : std::filesystem::directory_iterator(within, error)) {
        if (lower(entry.path().filename().string()) == leaf && entry.is_regular_file(error)) {
            return entry.path();
        }
    }
    return std::nullopt;
}

runtime::SourceText read_source(const std::filesystem::path& path, SourceEncoding encoding) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw frontend::BadOption("cannot read the program file " + path.string());
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) {
        throw frontend::BadOption("cannot read the program file " + path.string());
    }
    return {path.string(),
            encoding == SourceEncoding::utf8 ? code_page_437_text(text, path) : std::move(text)};
}

runtime::ProgramSource program_source(const std::vector<std::filesystem::path>& files,
                                      std::vector<std::filesystem::path> include_folders,
                                      SourceEncoding encoding) {
    runtime::ProgramSource source;
    for (const auto& path : files) {
        source.files.push_back(read_source(path, encoding));
    }
    // The finder owns its list of folders, because it is called after this function has returned.
    // Include files are read only then, in the same encoding as the main files.
    source.finder = [folders = std::move(include_folders),
                     encoding](std::string_view name,
                               std::string_view including) -> std::optional<runtime::SourceText> {
        // The including file's folder comes before the -I folders, which keep their order, and the
        // first hit wins. For src/MENU.PRG the search starts in src.
        std::vector<std::filesystem::path> places{
            std::filesystem::path(std::string(including)).parent_path()};
        places.insert(places.end(), folders.begin(), folders.end());
        for (const auto& folder : places) {
            // A bare MENU.PRG has an empty parent path; it becomes "." because an empty path
            // cannot be opened as a folder for the scan in find_in.
            if (const auto found = find_in(folder.empty() ? "." : folder, name)) {
                return read_source(*found, encoding);
            }
        }
        return std::nullopt;
    };
    return source;
}

struct SourceOptions {
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> include_folders;
    bool raw_bytes = false;

    SourceEncoding encoding() const {
        return raw_bytes ? SourceEncoding::code_page_437 : SourceEncoding::utf8;
    }
};

void add_source_options(CLI::App& app, SourceOptions& options) {
    // A vector option would otherwise take the values that follow as well. Held to one, -I inc
    // MENU.PRG leaves MENU.PRG to FILE.
    app.add_option("-I", options.include_folders,
                   "A folder where #include looks for its files (after the including file's)")
        ->expected(1)
        ->allow_extra_args(false)
        ->check(CLI::ExistingDirectory);
    app.add_flag("--cp437", options.raw_bytes,
                 "The source files are in code page 437 already: their bytes are read as they "
                 "stand (by default they are UTF-8)");
}

// Looks for --check before any parser runs, because the check has an App of its own while a normal
// start hands the command line to frontend::main.
bool wants_check(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--check") {
            return true;
        }
    }
    return false;
}

// Returns 0 when the program compiles, 1 for faults or for source that cannot be opened or
// converted, and the parser's own code when the command line is wrong.
int check(int argc, char** argv) {
    CLI::App app{"WENKMENU --check: compiles the program and reports its faults"};
    SourceOptions options;
    // Never read: the flag is registered because the parser would refuse the --check that led
    // here.
    bool only_check = false;
    app.add_flag("--check", only_check, "Compile only");
    app.add_option("FILE", options.files, "The program's source files")->check(CLI::ExistingFile);
    add_source_options(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A request for help arrives as a ParseError too; app.exit prints the help for it and
        // returns 0.
        return app.exit(error);
    }
    try {
        runtime::ProgramSource source =
            program_source(options.files, options.include_folders, options.encoding());
        // The built-in source replaces the whole object, finder included, so without files -I and
        // --cp437 have no effect.
        if (source.files.empty()) {
            source = menu::built_in_source();
        }
        const runtime::CompileErrors errors = runtime::check_program(source);
        if (!errors.errors.empty()) {
            std::cerr << errors.describe();
            return 1;
        }
    } catch (const frontend::BadOption& error) {
        std::cerr << "WENKMENU: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (wants_check(argc, argv)) {
        return check(argc, argv);
    }
    SourceOptions options;
    bool check_only = false;
    // Set by the callback that adds the options and read by the one that makes the program. Null,
    // when no such option is registered, counts as not given.
    const CLI::Option* snow_free = nullptr;
    const frontend::ProgramDescription description{
        "WENKMENU",
        "C:\\WENK\\WENKMENU.EXE",
        [&](CLI::App& app) {
            app.add_option("FILE", options.files,
                           "The program's source files (.prg), the first holding the main "
                           "procedure); without any, the menu program built in")
                ->check(CLI::ExistingFile);
            add_source_options(app, options);
            // Registered for the help text; a command line with --check has gone to check()
            // already.
            app.add_flag("--check", check_only,
                         "Compile the program and report its faults, run nothing");
            // --snow-free also configures the run time for snow-free output (retrace writes).
            snow_free = app.get_option_no_throw("--snow-free");
        },
        [&] {
            return options.files.empty() ? std::string()
                                         : " " + options.files.front().filename().string();
        },
        [&]() -> std::unique_ptr<guest::Program> {
            const bool retrace = snow_free != nullptr && snow_free->count() > 0;
            menu::MenuOptions menu_options;
            menu_options.snow_free =
                retrace ? menulib::SnowFreeOutput::yes : menulib::SnowFreeOutput::no;
            menu_options.source =
                options.files.empty()
                    ? menu::built_in_source()
                    : program_source(options.files, options.include_folders, options.encoding());
            return std::make_unique<menu::MenuProgram>(std::move(menu_options));
        },
    };
    return frontend::main(argc, argv, description);
}
