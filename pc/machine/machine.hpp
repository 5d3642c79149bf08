#pragma once
// One IBM PC/AT-class machine, assembled from its description: the core (memory, clock,
// interrupt controller, ports, processor) and the devices and services wired to it.
#include "guest/program.hpp"
#include "pc/board/board.hpp"
#include "pc/board/machine_config.hpp"

#include <memory>
#include <string_view>

namespace pc {

class Pit;
class Speaker;
class VideoAdapter;
class VideoBios;
class KeyboardBios;
class MouseDriver;
class SystemBios;
class DiskBios;
namespace drives {
class Drive;
}
class ExpandedMemory;
class Dos;
namespace x86 {
class Core;
}

class Machine {
  public:
    explicit Machine(MachineConfig config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }
    Board& board() { return board_; }
    Cpu& cpu() { return cpu_; }
    Memory& memory() { return memory_; }
    Clock& clock() { return clock_; }
    Scheduler& scheduler() { return scheduler_; }
    MachineEvents& events() { return events_; }

    Pit& pit() { return *pit_; }
    Speaker& speaker() { return *speaker_; }
    VideoAdapter& video() { return *video_adapter_; }
    VideoBios& video_bios() { return *video_bios_; }
    KeyboardBios& keyboard() { return *keyboard_; }
    // Null when the machine has no mouse driver.
    MouseDriver* mouse() { return mouse_.get(); }
    SystemBios& system_bios() { return *system_bios_; }
    Dos& dos() { return *dos_; }
    x86::Core& x86_core() { return *x86_core_; }

    // Runs a program as the first one DOS starts, until it ends; its exit code. RunStopped and
    // MachineReset pass through to the caller.
    std::uint8_t run(std::unique_ptr<guest::Program> program, std::string_view dos_path,
                     std::string_view command_tail);

  private:
    drives::Drive* bios_unit(std::uint8_t unit);

    MachineConfig config_;
    Memory memory_;
    Clock clock_;
    Scheduler scheduler_;
    InterruptController pic_;
    PortBus ports_;
    Cpu cpu_;
    MachineEvents events_;
    Board board_;

    std::unique_ptr<SystemBios> system_bios_;
    std::unique_ptr<DiskBios> disk_bios_;
    std::unique_ptr<Pit> pit_;
    std::unique_ptr<Speaker> speaker_;
    std::unique_ptr<VideoAdapter> video_adapter_;
    std::unique_ptr<VideoBios> video_bios_;
    std::unique_ptr<KeyboardBios> keyboard_;
    std::unique_ptr<MouseDriver> mouse_;
    std::unique_ptr<ExpandedMemory> expanded_memory_;
    std::unique_ptr<Dos> dos_;
    std::unique_ptr<x86::Core> x86_core_;
};

} // namespace pc
