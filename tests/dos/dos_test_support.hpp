#pragma once
// Shared pieces of the DOS tests: a host folder per test, a program whose code is a lambda,
// interrupt 21h calls with strings in the program's own memory, and a stand-in for the video and
// keyboard BIOS that records teletype output and serves keys from the BIOS data area's buffer.
#include "pc/core/bios_data_area.hpp"
#include "pc/core/memory_map.hpp"
#include "pc/dos/dos.hpp"
#include "pc/machine/machine.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace dos_test {

namespace fs = std::filesystem;

using wenk_test::TempFolder;

inline pc::DriveSpec fixed_drive(char letter, const fs::path& folder) {
    pc::DriveSpec drive;
    drive.letter = letter;
    drive.host_folder = folder;
    return drive;
}

inline pc::DriveSpec floppy_drive(char letter) {
    pc::DriveSpec drive;
    drive.letter = letter;
    return drive;
}

class LambdaProgram : public guest::Program {
  public:
    using Body = std::function<std::uint8_t(guest::ProgramContext&)>;
    explicit LambdaProgram(Body body) : body_(std::move(body)) {}
    std::uint8_t run(guest::ProgramContext& context) override { return body_(context); }

  private:
    Body body_;
};

inline std::unique_ptr<guest::Program> program(LambdaProgram::Body body) {
    return std::make_unique<LambdaProgram>(std::move(body));
}

// A program's data: the memory after its prefix and code area, which it owns.
inline constexpr std::uint16_t data_paragraph_offset = 0x50;

class Calls {
  public:
    explicit Calls(guest::ProgramContext& context)
        : context_(context), data_(std::uint16_t(context.psp_segment() + data_paragraph_offset)) {}

    guest::ProgramContext& context() { return context_; }
    pc::Cpu& cpu() { return pc::machine_cpu(context_.cpu()); }
    std::uint16_t data_segment() const { return data_; }
    pc::FarPtr at(std::uint16_t offset) const { return {data_, offset}; }

    pc::Registers dos(pc::Registers registers) {
        context_.cpu().interrupt(0x21, registers);
        return registers;
    }
    pc::Registers dos(std::uint8_t ah, std::uint8_t al = 0) {
        pc::Registers registers;
        registers.set_ah(ah);
        registers.set_al(al);
        return dos(registers);
    }
    // A call with DS:DX at a string put into the program's data.
    pc::Registers dos_path(std::uint8_t ah, std::string_view path, std::uint8_t al = 0,
                           std::uint16_t cx = 0) {
        put(path_offset, path);
        pc::Registers registers;
        registers.set_ah(ah);
        registers.set_al(al);
        registers.cx = cx;
        registers.ds = data_;
        registers.dx = path_offset;
        return dos(registers);
    }
    void put(std::uint16_t offset, std::string_view text) {
        pc::machine_cpu(context_.cpu()).memory().write_asciiz(at(offset), text);
    }
    std::string text_at(std::uint16_t offset, std::size_t length) {
        std::string text(length, '\0');
        pc::machine_cpu(context_.cpu())
            .memory()
            .read_block(at(offset),
                        std::span(reinterpret_cast<std::uint8_t*>(text.data()), length));
        return text;
    }

    // Handle functions; the result is AX (or the error code, with carry in `failed`).
    struct Answer {
        std::uint16_t ax = 0;
        bool failed = false;
    };
    Answer open(std::string_view path, std::uint8_t mode = 0x02) {
        return answer(dos_path(0x3D, path, mode));
    }
    Answer create(std::string_view path, std::uint16_t attributes = 0) {
        return answer(dos_path(0x3C, path, 0, attributes));
    }
    Answer close(std::uint16_t handle) {
        pc::Registers registers;
        registers.set_ah(0x3E);
        registers.bx = handle;
        return answer(dos(registers));
    }
    Answer write(std::uint16_t handle, std::string_view bytes) {
        put(buffer_offset, bytes);
        pc::Registers registers;
        registers.set_ah(0x40);
        registers.bx = handle;
        registers.cx = std::uint16_t(bytes.size());
        registers.ds = data_;
        registers.dx = buffer_offset;
        return answer(dos(registers));
    }
    Answer read(std::uint16_t handle, std::uint16_t count, std::string* into = nullptr) {
        pc::Registers registers;
        registers.set_ah(0x3F);
        registers.bx = handle;
        registers.cx = count;
        registers.ds = data_;
        registers.dx = buffer_offset;
        const Answer result = answer(dos(registers));
        if (into && !result.failed) {
            *into = text_at(buffer_offset, result.ax);
        }
        return result;
    }
    // The new position.
    std::uint32_t seek(std::uint16_t handle, std::int32_t offset, std::uint8_t origin) {
        pc::Registers registers;
        registers.set_ah(0x42);
        registers.set_al(origin);
        registers.bx = handle;
        registers.cx = std::uint16_t(std::uint32_t(offset) >> 16);
        registers.dx = std::uint16_t(std::uint32_t(offset));
        registers = dos(registers);
        return (std::uint32_t(registers.dx) << 16) | registers.ax;
    }
    // Function 4Bh, load and execute, with the program's environment (or `environment`) and a
    // command tail, as a parent program calls it.
    Answer exec(std::string_view path, std::string_view tail = {}, std::uint16_t environment = 0) {
        put(path_offset, path);
        auto& memory = pc::machine_cpu(context_.cpu()).memory();
        const pc::FarPtr tail_at = at(exec_tail_offset);
        memory.write8(tail_at, std::uint8_t(tail.size()));
        for (std::size_t i = 0; i < tail.size(); ++i) {
            memory.write8(tail_at.plus(std::uint16_t(1 + i)), std::uint8_t(tail[i]));
        }
        memory.write8(tail_at.plus(std::uint16_t(1 + tail.size())), '\r');
        const pc::FarPtr block = at(exec_block_offset);
        memory.fill(block, 0, 14);
        memory.write16(block, environment);
        memory.write_far(block.plus(2), tail_at);
        pc::Registers registers;
        registers.set_ah(0x4B);
        registers.ds = data_;
        registers.dx = path_offset;
        registers.es = data_;
        registers.bx = exec_block_offset;
        return answer(dos(registers));
    }
    // Function 4Ah on the program's own block.
    Answer shrink_to(std::uint16_t paragraphs) {
        pc::Registers registers;
        registers.set_ah(0x4A);
        registers.es = context_.psp_segment();
        registers.bx = paragraphs;
        return answer(dos(registers));
    }
    // The largest free block, as function 48h reports it to a request it cannot meet.
    std::uint16_t largest_free_block() {
        pc::Registers registers;
        registers.set_ah(0x48);
        registers.bx = 0xFFFF;
        return dos(registers).bx;
    }
    static Answer answer(const pc::Registers& registers) {
        return {registers.ax, registers.carry()};
    }

    static constexpr std::uint16_t path_offset = 0x0000;
    static constexpr std::uint16_t second_path_offset = 0x0100;
    static constexpr std::uint16_t buffer_offset = 0x0200;
    static constexpr std::uint16_t exec_tail_offset = 0x0300;
    static constexpr std::uint16_t exec_block_offset = 0x0400;
    static constexpr std::uint16_t scratch_offset = 0x8000;

  private:
    guest::ProgramContext& context_;
    std::uint16_t data_;
};

// Runs `body` as the first program of a machine.
inline std::uint8_t run(pc::Machine& machine, std::function<void(Calls&)> body,
                        std::string_view dos_path = "C:\\TEST.EXE") {
    return machine.run(program([body](guest::ProgramContext& context) {
                           Calls calls(context);
                           body(calls);
                           return std::uint8_t(0);
                       }),
                       dos_path, "");
}

// The video BIOS's teletype output and the keyboard BIOS's buffer, enough for the console: the
// stand-in's stubs lie at the end of the BIOS ROM segment, where no BIOS of ours puts any.
class FakeBios {
  public:
    explicit FakeBios(pc::Machine& machine) : machine_(machine) {
        auto& memory = machine.memory();
        bda(pc::bda::keyboard_buffer_start, pc::bda::keyboard_buffer);
        bda(pc::bda::keyboard_buffer_end, pc::bda::keyboard_buffer + 32);
        bda(pc::bda::keyboard_buffer_head, pc::bda::keyboard_buffer);
        bda(pc::bda::keyboard_buffer_tail, pc::bda::keyboard_buffer);
        (void)memory;
        machine.board().set_vector_handler(0x10, {0xF000, 0xF800},
                                           [this](pc::Registers& r) { video(r); });
        machine.board().set_vector_handler(0x16, {0xF000, 0xF808},
                                           [this](pc::Registers& r) { keyboard(r); });
    }

    // Characters as typed; "\x00;" style extended keys go through press_key.
    void type(std::string_view text) {
        for (const char c : text) {
            press_key(std::uint16_t(std::uint8_t(c)));
        }
    }
    void press_key(std::uint16_t key) {
        const std::uint16_t tail = read_bda(pc::bda::keyboard_buffer_tail);
        machine_.memory().write16(pc::FarPtr{0x40, tail}, key);
        std::uint16_t next = std::uint16_t(tail + 2);
        if (next >= read_bda(pc::bda::keyboard_buffer_end)) {
            next = read_bda(pc::bda::keyboard_buffer_start);
        }
        bda(pc::bda::keyboard_buffer_tail, next);
    }
    bool buffer_empty() const {
        return read_bda(pc::bda::keyboard_buffer_head) == read_bda(pc::bda::keyboard_buffer_tail);
    }
    const std::string& screen() const { return screen_; }
    int key_reads = 0;
    int key_looks = 0;
    // Keys that come only once the program waits for one.
    std::vector<std::uint16_t> typed_later;

  private:
    void bda(std::uint16_t offset, std::uint16_t value) {
        machine_.memory().write16(pc::FarPtr{0x40, offset}, value);
    }
    std::uint16_t read_bda(std::uint16_t offset) const {
        return machine_.memory().read16(pc::FarPtr{0x40, offset});
    }
    void video(pc::Registers& r) {
        if (r.ah() != 0x0E) {
            return;
        }
        screen_ += char(r.al());
        auto& memory = machine_.memory();
        const pc::FarPtr column{0x40, pc::bda::cursor_positions};
        const std::uint8_t now = memory.read8(column);
        if (r.al() == '\r') {
            memory.write8(column, 0);
        } else if (r.al() == '\b') {
            memory.write8(column, std::uint8_t(now == 0 ? 0 : now - 1));
        } else if (r.al() >= ' ') {
            memory.write8(column, std::uint8_t(now + 1));
        }
    }
    void keyboard(pc::Registers& r) {
        const std::uint16_t head = read_bda(pc::bda::keyboard_buffer_head);
        if (r.ah() == 0x01) {
            ++key_looks;
            r.set_zero(buffer_empty());
            if (!buffer_empty()) {
                r.ax = machine_.memory().read16(pc::FarPtr{0x40, head});
            }
            return;
        }
        if (r.ah() != 0x00) {
            return;
        }
        ++key_reads;
        if (buffer_empty() && !typed_later.empty()) {
            press_key(typed_later.front()); // typed while the program waits
            typed_later.erase(typed_later.begin());
        }
        if (buffer_empty()) {
            throw std::runtime_error("the test typed no more keys");
        }
        r.ax = machine_.memory().read16(pc::FarPtr{0x40, head});
        std::uint16_t next = std::uint16_t(head + 2);
        if (next >= read_bda(pc::bda::keyboard_buffer_end)) {
            next = read_bda(pc::bda::keyboard_buffer_start);
        }
        bda(pc::bda::keyboard_buffer_head, next);
    }

    pc::Machine& machine_;
    std::string screen_;
};

// A machine with drive C: on a fresh host folder; tests change `config` before the first run.
class DosTest : public ::testing::Test {
  protected:
    DosTest() { config.drives = {fixed_drive('C', c.path())}; }

    pc::Machine& machine() {
        if (!machine_) {
            machine_ = std::make_unique<pc::Machine>(config);
        }
        return *machine_;
    }
    std::uint8_t run(std::function<void(Calls&)> body) { return dos_test::run(machine(), body); }

    TempFolder c;
    pc::MachineConfig config;

  private:
    std::unique_ptr<pc::Machine> machine_;
};

} // namespace dos_test
