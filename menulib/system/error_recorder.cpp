/*
 * Stores an error code; call it before a later DOS failure replaces the extended one.
 */
#include "menulib/system/error_recorder.hpp"

namespace menulib {

void ErrorRecorder::record(std::uint16_t code) {
    if (dos_.version().major >= first_extended_error_version) {
        code = dos_.extended_error();
    }
    last_error_ = code;
}

} // namespace menulib
