/*
 * Each call goes straight to DOS and then overwrites the last error, on success as well as on
 * failure, so last_error() tells only of the latest call and must be read before the next one.
 */
#include "runtime/file_routines.hpp"

namespace runtime {

std::uint16_t FileRoutines::read(std::uint16_t handle, guest::FarPtr buffer, std::uint16_t count) {
    const guest::DosResult result = dos_.read(handle, buffer, count);
    last_error_ = result.error;
    return result.value;
}

std::uint32_t FileRoutines::seek(std::uint16_t handle, std::int32_t offset, SeekOrigin origin) {
    const guest::SeekResult result = dos_.seek(handle, offset, origin);
    last_error_ = result.error;
    return result.position;
}

bool FileRoutines::close(std::uint16_t handle) {
    const guest::DosResult result = dos_.close(handle);
    last_error_ = result.error;
    return result.ok();
}

} // namespace runtime
