#pragma once
// A program's view of a fresh machine for the library's tests: the machine, a program context
// as DOS would give one, scratch memory for texts and blocks, and spies on interrupts and ports
// that let the real device answer (or stand in for it).
#include "guest/program.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/machine/machine.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace menulib::testing_support {

inline constexpr std::uint16_t program_segment = 0x2000;
inline constexpr pc::FarPtr program_code{0x2010, 0};
inline constexpr std::uint16_t program_code_size = 0x400;
inline constexpr std::uint16_t scratch_segment = 0x3000;
inline constexpr double watchdog_seconds = 60;

class ProgramOnMachine {
  public:
    explicit ProgramOnMachine(pc::MachineConfig config = {})
        : machine(std::move(config)),
          program(machine.cpu(), program_segment, program_code, program_code_size) {
        // A test that waits for a key nobody types fails instead of hanging.
        machine.scheduler().schedule(machine.clock().cycles_for_seconds(watchdog_seconds),
                                     [] { throw pc::RunStopped{"the test's watchdog ran out"}; });
    }

    pc::Machine machine;
    guest::ProgramContext program;

    pc::Cpu& cpu() { return machine.cpu(); }
    pc::Memory& memory() { return machine.memory(); }

    // Bytes placed in scratch memory, each text after the last.
    pc::FarPtr place(std::string_view bytes) {
        const pc::FarPtr at{scratch_segment, scratch_used_};
        memory().write_block(at,
                             {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        memory().write8(at.plus(std::uint16_t(bytes.size())), 0);
        scratch_used_ = std::uint16_t(scratch_used_ + bytes.size() + 1);
        return at;
    }
    pc::FarPtr scratch_block(std::uint16_t bytes) {
        const pc::FarPtr at{scratch_segment, scratch_used_};
        scratch_used_ = std::uint16_t(scratch_used_ + bytes);
        return at;
    }

    pc::Registers call(std::uint8_t interrupt, pc::Registers registers) {
        cpu().interrupt(interrupt, registers);
        return registers;
    }

  private:
    std::uint16_t scratch_used_ = 0;
};

// Records every call of an interrupt and passes it on to the handler that was there.
class InterruptSpy {
  public:
    struct Call {
        pc::Registers registers; // as the caller passed them
        std::uint8_t bda_byte;   // a watched byte of the BIOS data area at the time of the call
    };

    InterruptSpy(ProgramOnMachine& on, std::uint8_t number, std::uint16_t watched_bda_offset = 0)
        : on_(on), number_(number), watched_(watched_bda_offset),
          original_(on.machine.board().vector(number)) {
        const pc::FarPtr stub = on.program.install_handler([this](pc::Registers& registers) {
            calls.push_back({registers, on_.memory().read8(pc::FarPtr{0x40, watched_})});
            on_.cpu().call_handler(original_, registers);
        });
        on.machine.board().set_vector(number, stub);
    }
    ~InterruptSpy() { on_.machine.board().set_vector(number_, original_); }

    // The calls with this AH.
    std::vector<Call> with_function(std::uint8_t ah) const {
        std::vector<Call> found;
        for (const Call& call : calls) {
            if (call.registers.ah() == ah) {
                found.push_back(call);
            }
        }
        return found;
    }

    std::vector<Call> calls;

  private:
    ProgramOnMachine& on_;
    std::uint8_t number_;
    std::uint16_t watched_;
    pc::FarPtr original_;
};

// Stands at a port instead of the device there and records what the program does with it.
class PortSpy : public pc::IoDevice {
  public:
    struct Access {
        bool write;
        std::uint8_t value;
        bool interrupts_enabled;
    };

    PortSpy(ProgramOnMachine& on, std::uint16_t port,
            std::function<std::uint8_t(int read_number)> reads = nullptr)
        : cpu_(on.cpu()), reads_(std::move(reads)) {
        on.machine.board().ports.attach(port, *this);
    }

    std::uint8_t read_port(std::uint16_t) override {
        const std::uint8_t value = reads_ ? reads_(read_count_++) : std::uint8_t(0xFF);
        accesses.push_back({false, value, cpu_.interrupts_enabled()});
        return value;
    }
    void write_port(std::uint16_t, std::uint8_t value) override {
        accesses.push_back({true, value, cpu_.interrupts_enabled()});
    }

    std::vector<std::uint8_t> written() const {
        std::vector<std::uint8_t> values;
        for (const Access& access : accesses) {
            if (access.write) {
                values.push_back(access.value);
            }
        }
        return values;
    }

    std::vector<Access> accesses;

  private:
    pc::Cpu& cpu_;
    std::function<std::uint8_t(int)> reads_;
    int read_count_ = 0;
};

} // namespace menulib::testing_support
