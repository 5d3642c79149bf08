// The keyboard BIOS translating the codes a keyboard sends (scan code set 1: make and break
// codes, E0h before a grey key) into the keys it stores and the shift flags it keeps.
#include "bios_test_support.hpp"
#include "pc/input/keyboard_bios.hpp"

#include <gtest/gtest.h>

namespace pc::testing {
namespace {

class ScanCodeTest : public ::testing::Test {
  protected:
    ScanCodeTest() : machine(config()) { stop_waiting_after(machine, 10.0); }

    static MachineConfig config() {
        MachineConfig machine_config;
        machine_config.mouse = false;
        return machine_config;
    }

    // Each code sent when the last has been taken, as a person types: the processor on to the
    // next instruction, where IRQ 1 is taken.
    void send(std::initializer_list<std::uint8_t> codes) {
        for (const std::uint8_t code : codes) {
            machine.keyboard().send_scan_code(code);
            machine.cpu().spend(1);
        }
    }
    Registers bios(std::uint8_t function) {
        Registers registers;
        registers.set_ah(function);
        return call(machine.cpu(), keyboard_service_interrupt, registers);
    }
    std::vector<std::uint16_t> keys() {
        std::vector<std::uint16_t> words;
        while (!machine.keyboard().buffer_empty()) {
            words.push_back(bios(keyboard_service::extended_read).ax);
        }
        return words;
    }

    Machine machine;
};

struct Typed {
    const char* what;
    std::initializer_list<std::uint8_t> codes;
    std::vector<std::uint16_t> keys; // as INT 16h 10h gives them
};

TEST_F(ScanCodeTest, KeysComeAsTheirShiftKeysHeldMakeThem) {
    const Typed cases[] = {
        {"Shift and the grey Left", {0x2A, 0xE0, 0x4B, 0xE0, 0xCB, 0xAA}, {0x4BE0}},
        {"Ctrl and A", {0x1D, 0x1E, 0x9E, 0x9D}, {0x1E01}},
        {"Alt and X", {0x38, 0x2D, 0xAD, 0xB8}, {0x2D00}},
        {"right Ctrl and the grey Right",
         {0xE0, 0x1D, 0xE0, 0x4D, 0xE0, 0xCD, 0xE0, 0x9D},
         {0x74E0}},
        {"Shift and F1", {0x36, 0x3B, 0xBB, 0xB6}, {0x5400}},
        {"Ctrl and ]", {0x1D, 0x1B, 0x9B, 0x9D}, {0x1B1D}},
        {"a key after Shift is let go", {0x2A, 0x1E, 0xAA, 0x1E}, {0x1E41, 0x1E61}},
        {"a key held repeats its make code", {0x30, 0x30, 0x30, 0xB0}, {0x3062, 0x3062, 0x3062}},
        {"keypad 8 without Num Lock", {0x48, 0xC8}, {0x4800}},
        {"keypad 8 with Shift", {0x2A, 0x48, 0xC8, 0xAA}, {0x4838}},
        {"Ctrl and keypad 4", {0x1D, 0x4B, 0xCB, 0x9D}, {0x7300}},
        {"keypad + and the grey Enter", {0x4E, 0xCE, 0xE0, 0x1C, 0xE0, 0x9C}, {0x4E2B, 0xE00D}},
        {"Alt with keypad 6 and 5: A when Alt is let go",
         {0x38, 0x4D, 0xCD, 0x4C, 0xCC, 0xB8},
         {0x0041}},
        {"a shift key alone gives no key", {0x2A, 0xAA, 0x1D, 0x9D, 0x38, 0xB8}, {}},
    };
    for (const Typed& typed : cases) {
        send(typed.codes);
        EXPECT_EQ(keys(), typed.keys) << typed.what;
        EXPECT_EQ(bios(keyboard_service::shift_flags).al(), 0) << typed.what;
    }
}

TEST_F(ScanCodeTest, ShiftFlagsFollowTheKeysDownAndUp) {
    send({0x2A});
    EXPECT_EQ(bios(keyboard_service::shift_flags).al(), bda::keyboard_flag::left_shift);
    send({0xE0, 0x38}); // right Alt
    EXPECT_EQ(bios(keyboard_service::shift_flags).al(),
              bda::keyboard_flag::left_shift | bda::keyboard_flag::alt);
    EXPECT_EQ(bios(keyboard_service::extended_shift_flags).ah() & 0x0F, 0x08) << "right Alt";
    send({0xAA, 0xE0, 0xB8});
    EXPECT_EQ(bios(keyboard_service::shift_flags).al(), 0);
}

// A program that takes over INT 09h reads the codes themselves, break codes and prefixes too.
TEST_F(ScanCodeTest, PortSixtyShowsEachCodeAsSent) {
    for (const std::uint8_t code :
         std::initializer_list<std::uint8_t>{0xE0, 0x4B, 0xE0, 0xCB, 0x2A, 0xAA}) {
        send({code});
        EXPECT_EQ(machine.cpu().in8(keyboard_port::data), code);
    }
}

// A lock key toggles once per press, however long it is held.
TEST_F(ScanCodeTest, LockKeysToggleOncePerPress) {
    send({0x3A, 0x3A, 0x3A, 0xBA, 0x1E, 0x9E});
    EXPECT_EQ(bios(keyboard_service::shift_flags).al(), bda::keyboard_flag::caps_lock);
    send({0x2A, 0x1E, 0x9E, 0xAA, 0x02, 0x82});
    EXPECT_EQ(keys(), (std::vector<std::uint16_t>{0x1E41, 0x1E61, 0x0231}))
        << "Caps Lock makes letters capitals, Shift then small; digits stay";
    send({0x45, 0xC5, 0x48, 0xC8, 0x3A, 0xBA});
    EXPECT_EQ(keys(), (std::vector<std::uint16_t>{0x4838})) << "Num Lock: the keypad's digits";
    EXPECT_EQ(bios(keyboard_service::shift_flags).al(), bda::keyboard_flag::num_lock);
}

} // namespace
} // namespace pc::testing
