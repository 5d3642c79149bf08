/*
 * Builds the machine and runs programs on it. The constructor gathers the core members in a board,
 * then creates the BIOSes, devices and drivers on it, each after those it needs. Last, it gives
 * the disk BIOS a drive lookup and DOS a program loader, both of which call back into this object.
 */
#include "pc/machine/machine.hpp"

#include "pc/bios/disk_bios.hpp"
#include "pc/bios/expanded_memory.hpp"
#include "pc/bios/system_bios.hpp"
#include "pc/dos/dos.hpp"
#include "pc/drives/drive_table.hpp"
#include "pc/input/keyboard_bios.hpp"
#include "pc/input/mouse_driver.hpp"
#include "pc/machine/program_files.hpp"
#include "pc/timer/pit.hpp"
#include "pc/timer/speaker.hpp"
#include "pc/video/video_adapter.hpp"
#include "pc/video/video_bios.hpp"
#include "pc/x86/core.hpp"

namespace pc {

namespace {
constexpr std::uint64_t hz_per_mhz = 1'000'000;
}

// Members initialise in declaration order, so config_ is filled before clock_ and cpu_ read it;
// the parameter has been moved from by then.
Machine::Machine(MachineConfig config)
    : config_(std::move(config)), clock_(std::uint64_t(config_.mhz) * hz_per_mhz),
      cpu_(memory_, clock_, scheduler_, pic_, ports_, config_.processor),
      board_{config_, memory_, clock_, scheduler_, pic_, ports_, cpu_, events_} {
    cpu_.skip_polled_waits(config_.skip_polled_waits);
    // The order is the power-on order: the BIOS fills its data area and vectors, then each
    // adapter's BIOS sets its mode, then the drivers load, then DOS.
    system_bios_ = std::make_unique<SystemBios>(board_);
    disk_bios_ = std::make_unique<DiskBios>(board_);
    pit_ = std::make_unique<Pit>(board_);
    speaker_ = std::make_unique<Speaker>(board_, *pit_);
    video_adapter_ = std::make_unique<VideoAdapter>(board_);
    video_bios_ = std::make_unique<VideoBios>(board_, *video_adapter_);
    keyboard_ = std::make_unique<KeyboardBios>(board_);
    if (config_.mouse) {
        mouse_ = std::make_unique<MouseDriver>(board_, *video_adapter_);
    }
    if (config_.expanded_memory_pages > 0) {
        expanded_memory_ = std::make_unique<ExpandedMemory>(board_);
    }
    dos_ = std::make_unique<Dos>(board_);
    // The drives come from DOS, which is built after the disk BIOS, so the lookup waits until dos_
    // is set.
    disk_bios_->attach([this](std::uint8_t unit) { return bios_unit(unit); });
    x86_core_ = std::make_unique<x86::Core>(cpu_);
    ProgramFiles files{config_.fast_disks ? 0 : unpacking_cycles_per_byte(config_.processor),
                       config_.module_archive_names, config_.named_programs};
    // The closure owns its ProgramFiles, as the local one ends with the constructor.
    dos_->set_program_loader([this, files = std::move(files)](const LoadRequest& request) {
        return load_program_file(request, files, *x86_core_);
    });
}

// Defined here because unique_ptr needs the complete types, which the header only declares.
Machine::~Machine() = default;

// Unit 01h gives B:, 81h D: and 97h, the last accepted, Z:; 02h to 7Fh and 98h up give null.
drives::Drive* Machine::bios_unit(std::uint8_t unit) {
    // The BIOS numbers diskettes from 00h (A:, B:) and fixed disks from 80h (C: on).
    constexpr std::uint8_t first_fixed_disk = 0x80;
    constexpr std::uint8_t diskette_units = 2;
    if (unit < diskette_units) {
        return dos_->drives().drive(char('A' + unit));
    }
    if (unit >= first_fixed_disk && unit < first_fixed_disk + 24) {
        return dos_->drives().drive(char('C' + unit - first_fixed_disk));
    }
    return nullptr;
}

std::uint8_t Machine::run(std::unique_ptr<Program> program, std::string_view dos_path,
                          std::string_view command_tail) {
    return dos_->run_root(std::move(program), dos_path, command_tail);
}

} // namespace pc
