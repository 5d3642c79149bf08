// The command line: the input's lines are the arguments, parsed as both programs parse them and
// turned into the machine they describe.
#include "frontend/options.hpp"
#include "fuzz_support.hpp"
#include "pc/core/control_flow.hpp"

#include <CLI/CLI.hpp>
#include <vector>

namespace {

// More arguments than any useful command line has.
constexpr std::size_t most_arguments = 64;

std::vector<std::string> arguments_of(std::string_view text) {
    std::vector<std::string> arguments{"fuzz"};
    while (!text.empty() && arguments.size() < most_arguments) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        arguments.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return arguments;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments = arguments_of(fuzz::text_of(data, size));
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    CLI::App app("fuzz", "fuzz");
    frontend::CommonOptions common(app);
    std::string tail;
    app.add_option("--tail", tail, "Command tail");
    try {
        app.parse(int(argv.size()), argv.data());
        frontend::RunOptions options = common.finish();
        // The machine the options describe is built as the drivers build it, without the
        // printer file, which would be written wherever the input names.
        options.machine.printer_file.reset();
        const pc::Machine machine(options.machine);
    } catch (const CLI::Error&) {
    } catch (const frontend::BadOption&) {
    } catch (const pc::MachineRefused&) {
    }
    return 0;
}
