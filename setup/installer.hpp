#pragma once
// The installer as a program DOS runs.
#include "pc/dos/program.hpp"

#include <memory>

namespace setup {

inline constexpr const char* installer_dos_path = "A:\\SETUP.EXE";

class Installer final : public pc::Program {
  public:
    std::uint8_t run(pc::ProgramContext& context) override;
};

std::unique_ptr<pc::Program> make_installer();

} // namespace setup
