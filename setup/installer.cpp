/*
 * Runs the main flow on the given context and reports the same exit code whichever way it returns.
 */
#include "setup/installer.hpp"

#include "setup/main_flow.hpp"

namespace setup {

namespace {
constexpr std::uint8_t exit_code = 0; // on every path
}

std::uint8_t Installer::run(guest::ProgramContext& context) {
    MainFlow(context).run();
    return exit_code;
}

std::unique_ptr<guest::Program> make_installer() {
    return std::make_unique<Installer>();
}

} // namespace setup
