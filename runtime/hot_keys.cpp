#include "runtime/hot_keys.hpp"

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
    running_.insert(key_code);
    try {
        procedure();
    } catch (...) {
        running_.erase(key_code);
        throw;
    }
    running_.erase(key_code);
}

} // namespace runtime
