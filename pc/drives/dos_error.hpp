#pragma once
// DOS error codes, as interrupt 21h returns them in AX with the carry flag set and as function
// 59h reports them (Ralf Brown's interrupt list, table 01680).
#include <cstdint>
#include <optional>
#include <utility>

namespace pc {

enum class DosError : std::uint16_t {
    none = 0x00,
    invalid_function = 0x01,
    file_not_found = 0x02,
    path_not_found = 0x03,
    too_many_open_files = 0x04,
    access_denied = 0x05,
    invalid_handle = 0x06,
    memory_blocks_destroyed = 0x07,
    insufficient_memory = 0x08,
    invalid_memory_block = 0x09,
    invalid_environment = 0x0A,
    invalid_format = 0x0B,
    invalid_access_code = 0x0C,
    invalid_data = 0x0D,
    invalid_drive = 0x0F,
    remove_current_directory = 0x10,
    not_same_device = 0x11,
    no_more_files = 0x12,
    // 13h to 22h are the critical-error codes 00h to 0Fh plus 13h.
    write_protected = 0x13,
    unknown_unit = 0x14,
    drive_not_ready = 0x15,
    sector_not_found = 0x1B,
    write_fault = 0x1D,
    read_fault = 0x1E,
    general_failure = 0x1F,
    sharing_violation = 0x20,
    lock_violation = 0x21,
    invalid_disk_change = 0x22,
    file_exists = 0x50,
    cannot_make_directory = 0x52,
    fail_on_critical_error = 0x53,
};

constexpr std::uint16_t code_of(DosError error) {
    return static_cast<std::uint16_t>(error);
}

// A value or the DOS error that stands in its place.
template <typename T> class Expected {
  public:
    Expected(T value) : value_(std::move(value)) {}
    Expected(DosError error) : error_(error) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    DosError error() const { return error_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

  private:
    std::optional<T> value_;
    DosError error_ = DosError::none;
};

} // namespace pc
