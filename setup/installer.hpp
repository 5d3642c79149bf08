#pragma once
// The installer as a program DOS runs.
#include "guest/program.hpp"

#include <memory>

namespace setup {

inline constexpr const char* installer_dos_path = "A:\\SETUP.EXE";

class Installer final : public guest::Program {
  public:
    std::uint8_t run(guest::ProgramContext& context) override;
};

std::unique_ptr<guest::Program> make_installer();

} // namespace setup
