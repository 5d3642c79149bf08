#pragma once
// What the programs wrote to DOS's standard error, kept line by line for the host's stderr at
// the end of the run (while the terminal shows the machine, nothing else may write to it). A
// line from a program that another started names that program's DOS path.
#include "pc/machine/machine.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace frontend {

class ErrorOutput : public pc::MachineObserver {
  public:
    explicit ErrorOutput(pc::Machine& machine);
    ~ErrorOutput() override;
    ErrorOutput(const ErrorOutput&) = delete;
    ErrorOutput& operator=(const ErrorOutput&) = delete;

    void program_started(std::string_view dos_path, std::string_view tail) override;
    void program_ended(std::uint8_t exit_code) override;
    void error_output(std::string_view text) override;
    // Told as a line of its own, so that what a program needs and lacks is seen.
    void unsupported_service(const pc::UnsupportedService& call) override;
    bool wants_every_key_look() const override { return false; }

    // Every line so far, an unfinished one included.
    std::vector<std::string> lines() const;

  private:
    void end_line();
    std::string labelled(std::string_view line) const;

    pc::Machine& machine_;
    std::vector<std::string> running_; // DOS paths, the first program's first
    std::vector<std::string> lines_;
    std::string line_;
};

} // namespace frontend
