#pragma once
// Why a run stopped before its program ended: the "reason" of the trace's halt line, and what
// stderr says about it.
#include <string>
#include <string_view>

namespace frontend::stop_reason {

inline constexpr std::string_view script_used_up = "script used up";
inline constexpr std::string_view max_ticks = "max ticks";
inline constexpr std::string_view quit = "quit";
inline constexpr std::string_view signal = "signal";
inline constexpr std::string_view cold_reset = "cold reset";
inline constexpr std::string_view warm_reset = "warm reset";
inline constexpr std::string_view internal_error = "internal error";

// How long a program may wait for a key once the key script is used up.
inline constexpr int script_grace_seconds = 10;

std::string explanation(std::string_view reason);

} // namespace frontend::stop_reason
