// script-functions [--check FILE | --write FILE]: the reference of the functions a WENKMENU
// script can call, as the binding tables give them to the run time's symbol table: the menu
// library's native functions by family, each with its arguments and what it does, then the run
// time's built-ins, as a Markdown page
// (docs/functions.md). Without an option it prints the page; --check exits with 1 when FILE
// differs from it, --write writes it to FILE. A family bound later appears by being bound.

#include "menu/menu_library.hpp"
#include "pc/machine/machine.hpp"
#include "runtime/runtime.hpp"

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

constexpr std::size_t names_per_row = 6;
constexpr const char* regenerate = "cmake --build --preset sanitize --target functions-reference";

struct Listed {
    std::string name;
    runtime::Synopsis synopsis;
};

struct Listing {
    std::map<std::string, std::vector<Listed>> library_families;
    std::vector<std::string> builtins;
};

// Binds the library and the built-ins as WENKMENU does at start-up, and lists the names.
class FunctionLister final : public guest::Program {
  public:
    explicit FunctionLister(Listing& listing) : listing_(listing) {}
    std::uint8_t run(guest::ProgramContext& context) override {
        menu::MenuLibrary library(context, menulib::SnowFreeOutput::no);
        runtime::Runtime runtime(context, library.terminal());
        library.bind(runtime.symbols());
        const runtime::SymbolTable& symbols = runtime.symbols();
        for (const std::string& name : symbols.names(runtime::Binding::library)) {
            listing_.library_families[symbols.family_of(name)].push_back(
                {name, symbols.synopsis_of(name)});
        }
        listing_.builtins = symbols.names(runtime::Binding::builtin);
        return 0;
    }

  private:
    Listing& listing_;
};

Listing bound_functions() {
    Listing listing;
    pc::Machine machine(pc::MachineConfig{});
    machine.run(std::make_unique<FunctionLister>(listing), "C:\\WENK\\WENKMENU.EXE", "");
    return listing;
}

void write_table(std::ostream& out, const std::vector<std::string>& names) {
    // One header cell per column, empty: the names need no heading.
    for (std::size_t column = 0; column < names_per_row; ++column) {
        out << "| ";
    }
    out << "|\n";
    for (std::size_t column = 0; column < names_per_row; ++column) {
        out << "|---";
    }
    out << "|\n";
    for (std::size_t first = 0; first < names.size(); first += names_per_row) {
        for (std::size_t column = 0; column < names_per_row; ++column) {
            const std::size_t index = first + column;
            out << (index < names.size() ? "| `" + names[index] + "` " : std::string("| "));
        }
        out << "|\n";
    }
}

void write_synopses(std::ostream& out, const std::vector<Listed>& functions) {
    out << "| Function | What it does and gives back |\n|---|---|\n";
    for (const Listed& function : functions) {
        out << "| `" << function.name << "(" << function.synopsis.arguments << ")` | "
            << function.synopsis.summary << " |\n";
    }
}

std::string page(const Listing& listing) {
    std::size_t library_count = 0;
    for (const auto& [family, functions] : listing.library_families) {
        library_count += functions.size();
    }
    std::ostringstream out;
    out << "# The functions a WENKMENU script can call\n\n"
           "Written by `tools/script_functions.cpp` from the binding tables (`"
        << regenerate
        << "`);\na test fails while this page differs from them.\n\n"
           "## The menu library's native functions\n\n"
        << library_count << " functions, bound by name, in " << listing.library_families.size()
        << " families. An argument in brackets may be left out; @ passes a variable by\n"
           "reference.\n";
    for (const auto& [family, functions] : listing.library_families) {
        out << "\n### " << family << " (" << functions.size() << ")\n\n";
        write_synopses(out, functions);
    }
    out << "\n## The run time's built-ins\n\n"
        << listing.builtins.size()
        << " functions, which a library function of the same name would hide.\n\n";
    write_table(out, listing.builtins);
    return out.str();
}

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    return {std::istreambuf_iterator<char>(file), {}};
}

int check(const std::string& path, const std::string& wanted) {
    if (file_text(path) == wanted) {
        return 0;
    }
    std::cerr << "script-functions: " << path
              << " does not match the binding tables. Regenerate it with\n  " << regenerate
              << "\n(or build/script-functions --write docs/functions.md) and commit it.\n";
    return 1;
}

int write(const std::string& path, const std::string& wanted) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << wanted;
    if (!file.flush()) {
        std::cerr << "script-functions: cannot write " << path << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        const std::string wanted = page(bound_functions());
        if (arguments.empty()) {
            std::cout << wanted;
            return 0;
        }
        if (arguments.size() == 2 && arguments[0] == "--check") {
            return check(arguments[1], wanted);
        }
        if (arguments.size() == 2 && arguments[0] == "--write") {
            return write(arguments[1], wanted);
        }
        std::cerr << "usage: script-functions [--check FILE | --write FILE]\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "script-functions: " << error.what() << '\n';
        return 1;
    }
}
