/*
 * Gathers what the running programs print as errors into labelled lines, by listening to the
 * machine's events. Characters pile up in one pending line until a line feed, a service notice, or
 * the start or end of a program closes it. The label depends on the stack of running programs, so
 * the pending line is closed before that stack changes.
 */
#include "frontend/error_output.hpp"

#include "frontend/code_page_437.hpp"

#include <algorithm>
#include <cstdio>

namespace frontend {

ErrorOutput::ErrorOutput(pc::Machine& machine) : machine_(machine) {
    machine_.events().subscribe(*this);
}

ErrorOutput::~ErrorOutput() {
    machine_.events().unsubscribe(*this);
}

void ErrorOutput::program_started(std::string_view dos_path, std::string_view) {
    end_line();
    running_.emplace_back(dos_path);
}

void ErrorOutput::program_ended(std::uint8_t) {
    end_line();
    if (!running_.empty()) {
        running_.pop_back();
    }
}

void ErrorOutput::error_output(std::string_view text) {
    for (const char c : text) {
        if (c == '\n') {
            end_line();
        } else if (c != '\r') {
            line_.push_back(c);
        }
    }
}

void ErrorOutput::unsupported_service(const pc::UnsupportedService& call) {
    end_line();
    std::string line = call.service + " is not supported here";
    if (call.caller) {
        char address[16];
        std::snprintf(address, sizeof address, "%04X:%04X", call.caller->segment,
                      call.caller->offset);
        line += std::string(" (called at ") + address + ")";
    }
    lines_.push_back(labelled(line));
}

void ErrorOutput::end_line() {
    if (line_.empty()) {
        return;
    }
    lines_.push_back(labelled(line_));
    line_.clear();
}

std::string ErrorOutput::labelled(std::string_view line) const {
    // The first program is the one the user started: its lines need no name.
    const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
    // A line of blanks alone finds no first character; the min above turns that into the line's
    // size, so substr yields empty text instead of throwing.
    const std::string text = utf8_from_dos(line.substr(start));
    return running_.size() > 1 ? utf8_from_dos(running_.back()) + ": " + text : text;
}

std::vector<std::string> ErrorOutput::lines() const {
    std::vector<std::string> all = lines_;
    // Labels a copy and leaves the pending line open.
    if (!line_.empty()) {
        all.push_back(labelled(line_));
    }
    return all;
}

} // namespace frontend
