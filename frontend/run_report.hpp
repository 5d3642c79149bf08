#pragma once
// What a program's run says on stderr after it ends, outside the emulated screen: an observer
// of the machine for the run's length, whose lines the entry writes after the run.
#include "pc/core/machine_events.hpp"
#include "pc/machine/machine.hpp"

#include <string>
#include <vector>

namespace frontend {

class RunReport : public pc::MachineObserver {
  public:
    explicit RunReport(pc::Machine& machine) : machine_(machine) {
        machine_.events().subscribe(*this);
    }
    ~RunReport() override { machine_.events().unsubscribe(*this); }
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    virtual std::vector<std::string> lines() const = 0;

  protected:
    pc::Machine& machine() { return machine_; }

  private:
    pc::Machine& machine_;
};

} // namespace frontend
