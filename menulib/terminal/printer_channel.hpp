#pragma once
// The printer channel: output bytes to a DOS handle, one byte a call when the handle is a device
// (so a printer that stops part-way reports how far it got), in one call when it is a file.
#include "guest/processor.hpp"
#include "menulib/terminal/machine_services.hpp"

#include <cstdint>

namespace menulib {

inline constexpr std::uint16_t standard_printer_handle = 4;

struct PrinterState {
    std::uint16_t handle = standard_printer_handle;
    bool device = false;
    std::uint16_t error = 0; // the DOS error code of the last failed write
};

class PrinterChannel {
  public:
    PrinterChannel(guest::Processor& cpu, PrinterState& state) : state_(state), dos_(cpu) {}

    PrinterState& state() { return state_; }

    void open(std::uint16_t handle);
    void open_standard_printer() { open(standard_printer_handle); }
    // The number of bytes written.
    std::uint16_t write(guest::FarPtr bytes, std::uint16_t count);

  private:
    guest::Registers write_call(guest::FarPtr bytes, std::uint16_t count);
    std::uint16_t write_to_device(guest::FarPtr bytes, std::uint16_t count);
    std::uint16_t write_to_file(guest::FarPtr bytes, std::uint16_t count);

    PrinterState& state_;
    guest::Dos dos_;
};

} // namespace menulib
