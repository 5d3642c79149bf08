#pragma once
// The COMMAND.COM that DOS shows in the root of drive C: when the host folder has none: a small
// program that prints a line and ends, in case anything runs it as code. What really runs when
// it is executed is the machine's business (its program loader).
#include "pc/drives/drive.hpp"

namespace pc::dos {

drives::VirtualFile virtual_command_interpreter();

} // namespace pc::dos
