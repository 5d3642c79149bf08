#include "runtime/hot_keys.hpp"

namespace runtime {

void HotKeys::bind(std::int16_t key_code, Procedure procedure) {
    procedures_[key_code] = std::move(procedure);
}

void HotKeys::unbind(std::int16_t key_code) {
    procedures_.erase(key_code);
}

bool HotKeys::bound(std::int16_t key_code) const {
    const auto running = running_.find(key_code);
    return procedures_.contains(key_code) && (running == running_.end() || !running->second);
}

void HotKeys::run(std::int16_t key_code) {
    if (!bound(key_code)) {
        return;
    }
    // A copy, so that the procedure may bind its key again while it runs.
    const Procedure procedure = procedures_.at(key_code);
    running_[key_code] = true;
    try {
        procedure();
    } catch (...) {
        running_[key_code] = false;
        throw;
    }
    running_[key_code] = false;
}

} // namespace runtime
