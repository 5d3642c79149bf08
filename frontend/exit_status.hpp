#pragma once
// The process exit statuses of both programs besides the DOS program's own exit code
// (sysexits.h: EX_USAGE, EX_SOFTWARE, EX_TEMPFAIL).
namespace frontend::exit_status {

inline constexpr int bad_options = 64;
inline constexpr int internal_error = 70;
inline constexpr int run_stopped = 75;
// A program that restarts the machine ends the run as a program that ends well does.
inline constexpr int machine_reset = 0;

} // namespace frontend::exit_status
