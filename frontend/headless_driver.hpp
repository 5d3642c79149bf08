#pragma once
// The headless driver: no terminal, keys from the script, the clock as fast as the host goes
// from a fixed date and time, and the same inputs always giving the same run.
#include "frontend/key_script.hpp"
#include "frontend/options.hpp"
#include "frontend/run_session.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace frontend {

// The key script of --keys or --keys-file; BadOption when it cannot be read or parsed, or asks
// for a mouse the machine lacks.
std::vector<ScriptItem> load_key_script(const RunOptions& options);

RunOutcome run_headless(const RunOptions& options, std::vector<ScriptItem> script,
                        std::unique_ptr<guest::Program> program, std::string_view dos_path,
                        std::string_view command_tail);

} // namespace frontend
