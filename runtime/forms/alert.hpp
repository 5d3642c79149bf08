#pragma once
// ALERT: a box in the middle of the screen with the message (its lines parted by ;) and a row
// of options; Left/Up and Right/Down move round the options, Enter chooses, Esc gives 0, and
// an option's first letter chooses it at once. The screen under the box comes back after.
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

class Runtime;

// The option chosen, from 1; 0 for Esc. No options: one "Ok".
int alert(Runtime& runtime, std::string_view message, std::vector<std::string> options);

} // namespace runtime
