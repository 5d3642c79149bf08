#pragma once
// The installer's one rule for failures: any failure ends the program at once, silently, with
// exit code 0, except inside the configuration step, where it only ends that step. The rule
// takes over the DOS critical-error handler (interrupt 24h) for the whole run, so DOS never asks
// whether to abort, retry or fail.
#include "guest/program.hpp"

#include <cstdint>

namespace setup {

class FailureRule {
  public:
    explicit FailureRule(guest::ProgramContext& context);
    FailureRule(const FailureRule&) = delete;
    FailureRule& operator=(const FailureRule&) = delete;

    // Points interrupt 24h at the installer's own handler.
    void put_in_force();
    [[noreturn]] void end_program();

    // While one lives, a critical error fails the DOS call that met it (so the step can give up)
    // instead of ending the program.
    class StepScope {
      public:
        explicit StepScope(FailureRule& rule);
        ~StepScope();
        StepScope(const StepScope&) = delete;
        StepScope& operator=(const StepScope&) = delete;

      private:
        FailureRule& rule_;
    };

  private:
    void answer_critical_error(guest::Registers& registers) const;

    guest::ProgramContext& context_;
    std::uint8_t answer_;
};

} // namespace setup
