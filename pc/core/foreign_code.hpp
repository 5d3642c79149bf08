#pragma once
// Code that is none of our handlers: x86 code of a program loaded from a file, run by the
// processor core. The Cpu hands it every call of a vector or far routine that does not lead to
// one of its stubs, and tells it where native code wrote code into memory.
#include "pc/core/far_pointer.hpp"
#include "pc/core/registers.hpp"

#include <cstdint>
#include <optional>

namespace pc {

// Where x86 code that called one of our services goes on after it, and its stack.
struct ForeignCaller {
    FarPtr resume;
    FarPtr stack;
};

// Thrown by a service called from x86 code that is to go on elsewhere than after its call (DOS
// returning to the debugger that loaded the program now ending): the code goes on at `resume`
// with SS:SP `stack`, its other registers as they are.
struct ResumeForeign {
    ForeignCaller at;
};

class ForeignCode {
  public:
    // Runs the routine at `address` as INT or PUSHF; CALL FAR reach it, with the registers, until
    // it returns; the registers as it left them.
    virtual void call(FarPtr address, Registers& registers) = 0;
    // The x86 code whose call is being served; nothing when none called.
    virtual std::optional<ForeignCaller> caller() const = 0;

  protected:
    ForeignCode() = default;
    ~ForeignCode() = default;
};

} // namespace pc
