/*
 * Keeps the answer to a critical error in one field: abort by default, fail while a step scope
 * lives. The installed handler reads that field at each error, so a scope changes the behaviour
 * without touching the interrupt vector.
 */
#include "setup/failure_rule.hpp"

#include "guest/dos_calls.hpp"
#include "setup/platform.hpp"

namespace setup {

namespace {
constexpr std::uint8_t exit_code = 0;
}

FailureRule::FailureRule(guest::ProgramContext& context)
    : context_(context), answer_(dos_value::critical_error_abort) {}

void FailureRule::put_in_force() {
    // The handler captures this object, which must therefore outlive any critical error that can
    // reach it.
    const guest::FarPtr handler = context_.install_handler(
        [this](guest::Registers& registers) { answer_critical_error(registers); });
    guest::Dos(context_.cpu()).set_vector(interrupt_number::critical_error, handler);
}

void FailureRule::answer_critical_error(guest::Registers& registers) const {
    // Abort: DOS ends the program with exit code 0. Fail: the call returns with carry set.
    registers.set_al(answer_);
}

void FailureRule::end_program() {
    context_.exit(exit_code);
}

FailureRule::StepScope::StepScope(FailureRule& rule) : rule_(rule) {
    rule_.answer_ = dos_value::critical_error_fail;
}

// Goes back to abort, not to the previous answer, so scopes must not be nested.
FailureRule::StepScope::~StepScope() {
    rule_.answer_ = dos_value::critical_error_abort;
}

} // namespace setup
