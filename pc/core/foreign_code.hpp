#pragma once
// Code that is none of our handlers: x86 code of a program loaded from a file, run by the
// processor core. The Cpu hands it every call of a vector or far routine that does not lead to
// one of its stubs, and tells it where native code wrote code into memory.
#include "pc/core/far_pointer.hpp"
#include "pc/core/registers.hpp"

#include <cstdint>

namespace pc {

class ForeignCode {
  public:
    // Runs the routine at `address` as INT or PUSHF; CALL FAR reach it, with the registers, until
    // it returns; the registers as it left them.
    virtual void call(FarPtr address, Registers& registers) = 0;

  protected:
    ForeignCode() = default;
    ~ForeignCode() = default;
};

} // namespace pc
