#pragma once
// The run time's own file read and seek routines, over DOS (interrupt 21h functions 3Fh, 42h
// and 3Eh), and the last file error they leave: 0 after a call that succeeded, else the DOS
// error code.
#include "guest/dos_calls.hpp"

#include <cstdint>

namespace runtime {

using SeekOrigin = guest::SeekFrom;

class FileRoutines {
  public:
    explicit FileRoutines(guest::Processor& cpu) : dos_(cpu) {}

    // Bytes read into `buffer`; 0 on a DOS error.
    std::uint16_t read(std::uint16_t handle, guest::FarPtr buffer, std::uint16_t count);
    // The new position from the start of the file; 0 on a DOS error.
    std::uint32_t seek(std::uint16_t handle, std::int32_t offset, SeekOrigin origin);
    // True when DOS closed the handle.
    bool close(std::uint16_t handle);

    std::uint16_t last_error() const { return last_error_; }
    void clear_last_error() { last_error_ = 0; }

  private:
    guest::Dos dos_;
    std::uint16_t last_error_ = 0;
};

} // namespace runtime
