/*
 * Turns the reason a run stopped into the line for the user, by comparing its text with the known
 * reasons.
 */
#include "frontend/stop_reasons.hpp"

#include <array>
#include <utility>

namespace frontend::stop_reason {

std::string explanation(std::string_view reason) {
    // Kept out of the table because its text is put together at run time from the grace period.
    if (reason == script_used_up) {
        return "stopped: the key script is used up and the program waited " +
               std::to_string(script_grace_seconds) + " s for a key";
    }
    constexpr std::array<std::pair<std::string_view, std::string_view>, 5> explanations = {{
        {max_ticks, "stopped: the --max-ticks limit is reached"},
        {quit, "stopped: quit from the terminal"},
        {signal, "stopped by a signal"},
        {cold_reset, "the program restarted the machine (cold)"},
        {warm_reset, "the program restarted the machine (warm)"},
    }};
    for (const auto& [known, text] : explanations) {
        if (known == reason) {
            return std::string(text);
        }
    }
    // A reason without an entry is shown as it is: internal_error gives "stopped: internal error".
    return "stopped: " + std::string(reason);
}

} // namespace frontend::stop_reason
