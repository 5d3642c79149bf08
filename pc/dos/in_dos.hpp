#pragma once
// The InDOS flag of function 34h, which resident programs read to learn whether they may call
// DOS. DOS counts it up while it waits inside a call (for a key, for the console's output, for
// a disk): those are the only moments at which other code (an interrupt routine, a hooked BIOS
// vector) runs in the middle of a DOS call here, and counting there keeps the plain calls fast.
#include "pc/core/memory.hpp"
#include "pc/dos/dos_data.hpp"

namespace pc::dos {

class InDos {
  public:
    explicit InDos(Memory& memory) : memory_(memory) {
        memory_.write8(flag, std::uint8_t(memory_.read8(flag) + 1));
    }
    ~InDos() {
        const std::uint8_t count = memory_.read8(flag);
        memory_.write8(flag, std::uint8_t(count == 0 ? 0 : count - 1));
    }
    InDos(const InDos&) = delete;
    InDos& operator=(const InDos&) = delete;

  private:
    static constexpr std::uint32_t flag = dos_data::at(dos_data::in_dos).linear();
    Memory& memory_;
};

} // namespace pc::dos
