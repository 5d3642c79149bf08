#pragma once
// The character functions of interrupt 21h (01h to 0Ch) and the fast console output of
// interrupt 29h. DOS looks for Ctrl-C in all of them but the direct ones, 06h and 07h.
#include "pc/dos/dos_context.hpp"

namespace pc::dos {

class ConsoleServices {
  public:
    explicit ConsoleServices(DosContext& context);

    void read_with_echo(Registers& registers);    // 01h
    void write_character(Registers& registers);   // 02h
    void auxiliary_input(Registers& registers);   // 03h
    void auxiliary_output(Registers& registers);  // 04h
    void printer_output(Registers& registers);    // 05h
    void direct_io(Registers& registers);         // 06h
    void direct_input(Registers& registers);      // 07h
    void read_without_echo(Registers& registers); // 08h
    void write_string(Registers& registers);      // 09h
    void buffered_input(Registers& registers);    // 0Ah
    void input_status(Registers& registers);      // 0Bh
    void flush_and_read(Registers& registers);    // 0Ch
    void fast_output(Registers& registers);       // interrupt 29h

  private:
    DosContext& context_;
};

} // namespace pc::dos
