/*
 * Keeps one procedure per key code and runs it inside share_loans with its code marked as running,
 * so that bound() turns down only the keys whose procedures are under way.
 */
#include "runtime/hot_keys.hpp"

#include "runtime/runtime.hpp"

namespace runtime {

void HotKeys::bind(std::int16_t key_code, Procedure procedure) {
    procedures_[key_code] = std::move(procedure);
}

void HotKeys::unbind(std::int16_t key_code) {
    procedures_.erase(key_code);
}

bool HotKeys::bound(std::int16_t key_code) const {
    return procedures_.contains(key_code) && !running_.contains(key_code);
}

void HotKeys::run(std::int16_t key_code) {
    if (!bound(key_code)) {
        return;
    }
    // A copy, so that the procedure may bind its key again while it runs.
    const Procedure procedure = procedures_.at(key_code);
    runtime_.share_loans([&] { run_procedure(key_code, procedure); });
}

void HotKeys::run_procedure(std::int16_t key_code, const Procedure& procedure) {
    running_.insert(key_code);
    try {
        procedure();
    } catch (...) {
        // Without this a procedure that threw would leave its key marked as running, and bound()
        // would refuse it from then on.
        running_.erase(key_code);
        throw;
    }
    running_.erase(key_code);
}

} // namespace runtime
