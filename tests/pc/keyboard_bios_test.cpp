// The keyboard BIOS: keys in through the controller and INT 09h, out through INT 16h, kept in
// the buffer in the BIOS data area.
#include "bios_test_support.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/input/keyboard_bios.hpp"

#include <gtest/gtest.h>

namespace pc::testing {
namespace {

// A stroke is the word's high byte, its low byte and the shift flags held with it, so this one is
// stored as 1E61h: 1Eh, then 61h for 'a'.
constexpr KeyStroke letter_a{0x1E, 'a', 0};
constexpr KeyStroke letter_b{0x30, 'b', 0};
constexpr KeyStroke letter_c{0x2E, 'c', 0};
constexpr KeyStroke ctrl_a{0x1E, 0x01, bda::keyboard_flag::ctrl};
// 5Eh is what the BIOS stores for Ctrl-F1, not what the keyboard sends. Port 60h shows 3Bh for the
// same stroke.
constexpr KeyStroke ctrl_f1{0x5E, 0x00, bda::keyboard_flag::ctrl};
// The low byte E0h marks a grey key. Function 10h hands it out as it is, while 00h turns 48E0h
// into 4800h.
constexpr KeyStroke grey_up{0x48, 0xE0, 0};
constexpr KeyStroke insert_key{0x52, 0xE0, 0};
constexpr KeyStroke f11{0x85, 0x00, 0};

MachineConfig keyboard_machine(bool enhanced) {
    MachineConfig config;
    config.enhanced_keyboard = enhanced;
    config.mouse = false;
    return config;
}

class KeyboardTest : public ::testing::Test {
  protected:
    // The default argument lets the ordinary tests build an enhanced machine, and OldKeyboardTest
    // passes false for the other kind.
    explicit KeyboardTest(bool enhanced = true) : machine(keyboard_machine(enhanced)) {
        machine.events().subscribe(observer);
        stop_waiting_after(machine, 10.0);
    }

    Machine machine;
    // Both references point into `machine`, and members are initialised in the order they are
    // declared, so `machine` has to stay above them.
    Cpu& cpu = machine.cpu();
    KeyboardBios& keyboard = machine.keyboard();
    RecordingObserver observer;

    // A key pressed, and the processor on to the next instruction, where IRQ 1 is taken.
    void type(const KeyStroke& stroke) {
        keyboard.press(stroke);
        cpu.spend(1);
    }
    // CX carries the key word for the store function. The result holds the flags as well as the
    // registers, so a status call is judged by zero() on what comes back: set means no key.
    Registers bios(std::uint8_t function, std::uint16_t cx = 0) {
        Registers registers;
        registers.set_ah(function);
        registers.cx = cx;
        return call(cpu, keyboard_service_interrupt, registers);
    }
    std::uint8_t shift_flags() { return bios(keyboard_service::shift_flags).al(); }
    // Goes straight to memory, past the BIOS, as a program does that changes the buffer's pointers
    // on its own.
    void write_data_area_word(std::uint16_t offset, std::uint16_t value) {
        machine.memory().write16(data_area(offset), value);
    }
};

TEST_F(KeyboardTest, PressedKeyIsPeekedThenTaken) {
    type(letter_a);

    const Registers peeked = bios(keyboard_service::status);
    EXPECT_FALSE(peeked.zero());
    EXPECT_EQ(peeked.ax, 0x1E61);
    EXPECT_FALSE(bios(keyboard_service::status).zero()) << "peeking leaves the key";
    EXPECT_EQ(bios(keyboard_service::read).ax, 0x1E61);
    EXPECT_TRUE(bios(keyboard_service::status).zero());

    // A read counts as a look too: two status calls and the read find the key, and the last status
    // call finds nothing. Only the read takes a key, hence the single entry in `taken`.
    EXPECT_EQ(observer.looks, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(observer.taken, (std::vector<std::uint16_t>{0x1E61}));
}

TEST_F(KeyboardTest, ShiftKeysAreHeldFromTheirKeyUntilTheNext) {
    type(ctrl_a);
    EXPECT_EQ(bios(keyboard_service::read).ax, 0x1E01);
    EXPECT_EQ(shift_flags() & bda::keyboard_flag::ctrl, bda::keyboard_flag::ctrl);
    EXPECT_EQ(bios(keyboard_service::extended_shift_flags).ah() & 0x01, 0x01) << "left Ctrl";

    // Nothing lets go of Ctrl after the first stroke. It is the next stroke, which carries no
    // flags, that ends it.
    type(letter_b);
    EXPECT_EQ(shift_flags() & bda::keyboard_flag::ctrl, 0);
}

TEST_F(KeyboardTest, InsKeyTogglesTheInsertFlagAndIsStored) {
    type(insert_key);
    EXPECT_EQ(shift_flags() & bda::keyboard_flag::insert, bda::keyboard_flag::insert);
    type(insert_key);
    EXPECT_EQ(shift_flags() & bda::keyboard_flag::insert, 0);
    // Each press toggles the flag and also stores a key, so two words are waiting although the
    // flag is back where it began.
    EXPECT_EQ(bios(keyboard_service::extended_read).ax, 0x52E0);
    EXPECT_EQ(bios(keyboard_service::extended_read).ax, 0x52E0);
}

TEST_F(KeyboardTest, BufferWrapsAroundItsEnd) {
    // Storing and reading one key at a time moves head and tail on together, so the ring is empty
    // again but no longer at its start.
    for (std::uint16_t key = 1; key <= 10; ++key) {
        ASSERT_TRUE(keyboard.store_key(key));
        EXPECT_EQ(bios(keyboard_service::read).ax, key);
    }
    // The head now stands 10 words in: 15 keys fit, running over the end of the ring.
    for (std::uint16_t key = 100; key < 115; ++key) {
        ASSERT_TRUE(keyboard.store_key(key)) << key;
    }
    // The ring has 16 words. Starting at word 10, 15 keys bring the tail to 25, which wraps to
    // word 9, just behind the head. The order must survive the wrap.
    for (std::uint16_t key = 100; key < 115; ++key) {
        EXPECT_EQ(bios(keyboard_service::read).ax, key);
    }
    EXPECT_TRUE(keyboard.buffer_empty());
}

TEST_F(KeyboardTest, FullBufferDropsTheKey) {
    for (std::uint16_t key = 1; key <= 15; ++key) {
        ASSERT_TRUE(keyboard.store_key(key));
    }
    // One of the 16 words stays unused, because a head equal to the tail means empty. The
    // sixteenth key is refused here, then through function 05h, which answers AL = 1, and then
    // through the hardware interrupt.
    EXPECT_FALSE(keyboard.store_key(16));
    EXPECT_EQ(bios(keyboard_service::store, 0x1234).al(), 1);
    type(letter_a);

    // Reading back exactly 1 to 15 shows that none of the three refused keys overwrote an older
    // one.
    for (std::uint16_t key = 1; key <= 15; ++key) {
        EXPECT_EQ(bios(keyboard_service::read).ax, key);
    }
    EXPECT_TRUE(bios(keyboard_service::status).zero());
}

TEST_F(KeyboardTest, KeysPressedTogetherAllArriveInOrder) {
    // With interrupts off, none of the three presses can be taken before the next one is made, so
    // they have to queue.
    cpu.cli();
    keyboard.press(letter_a);
    keyboard.press(letter_b);
    keyboard.press(letter_c);
    cpu.sti();
    // The keyboard sends one byte a millisecond once the last one has been read.
    cpu.spend_long(machine.clock().cpu_hz() / 100);

    EXPECT_EQ(bios(keyboard_service::read).ax, 0x1E61);
    EXPECT_EQ(bios(keyboard_service::read).ax, 0x3062);
    EXPECT_EQ(bios(keyboard_service::read).ax, 0x2E63);
}

// Presses a key when a program has looked for one in vain a given number of times.
struct PressOnEmptyLook : MachineObserver {
    KeyboardBios& keyboard;
    KeyStroke stroke;
    int empty_looks_to_wait;
    void key_look(bool found) override {
        // The counter goes down only on looks that find nothing, and it passes zero once, so there
        // is a single press. Starting from 3, the third empty look presses the key.
        if (!found && --empty_looks_to_wait == 0) {
            keyboard.press(stroke);
        }
    }
    PressOnEmptyLook(KeyboardBios& bios, KeyStroke key, int looks)
        : keyboard(bios), stroke(key), empty_looks_to_wait(looks) {}
};

TEST_F(KeyboardTest, ReadWaitsWithInterruptsEnabledWhileTimePasses) {
    PressOnEmptyLook presser(keyboard, letter_c, 3);
    machine.events().subscribe(presser);
    // The caller has interrupts off, so the read must enable them itself. Otherwise IRQ 1 would
    // never bring the key in and the wait would not end.
    cpu.cli();
    const std::uint64_t before = machine.clock().now();

    EXPECT_EQ(bios(keyboard_service::read).ax, 0x2E63);

    EXPECT_EQ(observer.looks, (std::vector<bool>{false, false, false, true}));
    // Each of the three empty looks must cost emulated time. The bound allows four memory accesses
    // a look, twelve in all.
    EXPECT_GT(machine.clock().now() - before, 3 * 4 * cpu.costs().memory_access);
    EXPECT_FALSE(cpu.interrupts_enabled()) << "the caller's interrupt flag comes back";
}

TEST_F(KeyboardTest, HookedKeyboardInterruptSeesTheMakeCodeAndChainsToTheBios) {
    std::vector<std::uint8_t> seen;
    // The old vector has to be fetched before the hook goes in, or the hook would chain to itself.
    const FarPtr bios_handler = machine.board().vector(keyboard_hardware_interrupt);
    const FarPtr hook = cpu.install_handler(test_code(0), [&](Registers& registers) {
        // Reading the port here must not use the code up, since the BIOS routine called next still
        // has to find it.
        seen.push_back(cpu.in8(0x60));
        cpu.call_handler(bios_handler, registers);
    });
    machine.board().set_vector(keyboard_hardware_interrupt, hook);

    type(ctrl_f1);

    EXPECT_EQ(seen, std::vector<std::uint8_t>{0x3B}) << "the F1 key's own code";
    EXPECT_EQ(bios(keyboard_service::read).ax, 0x5E00);
}

TEST_F(KeyboardTest, ResetCommandToTheControllerRestartsTheMachine) {
    // The reset comes as a C++ exception out of the port write itself, so nothing the program
    // would do after the write is run.
    EXPECT_THROW(cpu.out8(0x64, 0xFE), MachineReset);
}

struct CorruptPointers {
    const char* what;
    std::uint16_t offset;
    std::uint16_t value;
    std::vector<std::uint16_t> keys_read; // after one key before and one after the damage
};

class KeyboardPointerTest : public KeyboardTest,
                            public ::testing::WithParamInterface<CorruptPointers> {};

// Programs write the buffer's pointers themselves. A head or tail off the ring reads as an
// empty buffer, put right by the next key stored; a start and end that make no ring are taken
// as the standard buffer.
TEST_P(KeyboardPointerTest, NonsensePointersAreNeverUsed) {
    keyboard.store_key(0x1111);
    write_data_area_word(GetParam().offset, GetParam().value);
    // The store that meets the damaged pointers must itself succeed and not report a full buffer.
    ASSERT_TRUE(keyboard.store_key(0x2222));

    std::vector<std::uint16_t> read;
    while (!bios(keyboard_service::status).zero()) {
        read.push_back(bios(keyboard_service::read).ax);
    }
    EXPECT_EQ(read, GetParam().keys_read);
}

// In the first three cases the head or tail is off the ring: 0021h, for instance, falls between
// two words. The key stored before the damage is lost. In the last two only the start or end is
// wrong, head and tail still hold good in the standard buffer, and both keys come out.
INSTANTIATE_TEST_SUITE_P(
    Pointers, KeyboardPointerTest,
    ::testing::Values(
        CorruptPointers{"odd head", bda::keyboard_buffer_head, 0x0021, {0x2222}},
        CorruptPointers{"head past the end", bda::keyboard_buffer_head, 0x0100, {0x2222}},
        CorruptPointers{"tail before the start", bda::keyboard_buffer_tail, 0x0002, {0x2222}},
        CorruptPointers{"empty ring", bda::keyboard_buffer_end, 0x001E, {0x1111, 0x2222}},
        CorruptPointers{"start after end", bda::keyboard_buffer_start, 0x0080, {0x1111, 0x2222}}),
    name_of_case<CorruptPointers>);

struct FormCase {
    std::uint16_t stored;
    std::uint16_t extended;
    std::optional<std::uint16_t> compatible; // nothing: 00h and 01h pass it over
};

class KeyFormTest : public KeyboardTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(KeyFormTest, EnhancedBiosGivesOldFormThroughFunction00) {
    keyboard.store_key(GetParam().stored);
    EXPECT_EQ(bios(keyboard_service::extended_status).ax, GetParam().extended);
    // This read also empties the buffer, so the second half of the test starts with nothing left
    // over.
    EXPECT_EQ(bios(keyboard_service::extended_read).ax, GetParam().extended);

    keyboard.store_key(GetParam().stored);
    // A second key stands behind the one under test. If 00h and 01h pass over the first, as with
    // 8DE0h, they give 1E61h instead. Without it the read would wait for a key that never comes.
    keyboard.store_key(0x1E61);
    const std::uint16_t expected = GetParam().compatible.value_or(0x1E61);
    EXPECT_EQ(bios(keyboard_service::status).ax, expected);
    EXPECT_EQ(bios(keyboard_service::read).ax, expected);
}

// The extended form is the stored word unchanged. In the old form a low byte of E0h becomes 00h,
// and a high byte of E0h becomes the key's own code, so E00Dh gives 1C0Dh.
INSTANTIATE_TEST_SUITE_P(Keys, KeyFormTest,
                         ::testing::Values(FormCase{0x1E61, 0x1E61, 0x1E61},
                                           FormCase{0x48E0, 0x48E0, 0x4800},       // grey Up
                                           FormCase{0x8DE0, 0x8DE0, std::nullopt}, // Ctrl-Up
                                           FormCase{0x8500, 0x8500, std::nullopt}, // F11
                                           FormCase{0xE00D, 0xE00D, 0x1C0D},       // grey Enter
                                           FormCase{0xE02F, 0xE02F, 0x352F},       // keypad /
                                           FormCase{0xFFFF, 0xFFFF, std::nullopt}));

// The menu library's test for an enhanced keyboard: store FFFFh with 05h, read up to 16 keys
// with 10h, and see whether it comes back.
bool answers_enhanced_keyboard_test(Cpu& cpu) {
    Registers store;
    store.ax = 0x0500;
    store.cx = 0xFFFF;
    // AL = 0 means stored, but a BIOS without function 05h leaves AX alone, and AL was 0 already.
    // This check therefore catches only a full buffer, and the reads below tell the two kinds
    // apart.
    if (call(cpu, keyboard_service_interrupt, store).al() != 0) {
        return false;
    }
    // The buffer holds at most 15 keys, so 16 reads reach the marker past anything typed ahead. An
    // old BIOS returns AX as it was, 1000h, each time, so the loop ends without waiting.
    for (int read = 0; read < 16; ++read) {
        if (call_ax(cpu, keyboard_service_interrupt, 0x1000).ax == 0xFFFF) {
            return true;
        }
    }
    return false;
}

TEST(EnhancedKeyboardTest, OnlyAnEnhancedBiosGivesTheMarkerBack) {
    for (const bool enhanced : {true, false}) {
        Machine machine(keyboard_machine(enhanced));
        stop_waiting_after(machine, 10.0);
        machine.keyboard().store_key(0x1E61); // typed ahead: read and lost with the marker
        EXPECT_EQ(answers_enhanced_keyboard_test(machine.cpu()), enhanced) << enhanced;
        // Two reads empty it: the key typed ahead, then the marker. The old BIOS takes neither
        // path, and its key stays in the buffer.
        if (enhanced) {
            EXPECT_TRUE(machine.keyboard().buffer_empty());
        }
    }
}

class OldKeyboardTest : public KeyboardTest {
  protected:
    OldKeyboardTest() : KeyboardTest(false) {}
};

TEST_F(OldKeyboardTest, EnhancedFunctionsLeaveTheRegistersAlone) {
    keyboard.store_key(0x1E61);
    for (const std::uint8_t function :
         {keyboard_service::store, keyboard_service::extended_read,
          keyboard_service::extended_status, keyboard_service::extended_shift_flags}) {
        Registers registers;
        registers.set_ah(function);
        registers.cx = 0xFFFF;
        // A key is waiting, so function 11h, if it existed here, would clear this flag. Setting it
        // first makes such an answer visible.
        registers.set_zero(true);
        const Registers after = call(cpu, keyboard_service_interrupt, registers);
        EXPECT_EQ(after.ax, registers.ax) << int(function);
        EXPECT_TRUE(after.zero()) << int(function);
    }
    // The one key is still there and is the only one, so 10h did not take it and 05h did not add
    // FFFFh.
    EXPECT_EQ(bios(keyboard_service::read).ax, 0x1E61);
    EXPECT_TRUE(keyboard.buffer_empty());
}

TEST_F(OldKeyboardTest, KeysOfTheEnhancedKeyboardComeAsThe84KeyOneGivesThem) {
    type(grey_up);
    type(f11);
    EXPECT_EQ(bios(keyboard_service::read).ax, 0x4800);
    EXPECT_TRUE(keyboard.buffer_empty()) << "F11 does not exist on this keyboard";
}

// A wait that asks for the status again and again (and reads the tick count between, as a
// timed wait does), with a key pressed at a fixed cycle.
struct StatusWait {
    std::uint64_t key_seen_at = 0;
    // The low word of the tick count as read after the last look that found no key.
    std::uint16_t ticks_then = 0;
    int looks = 0;
};

// Counts looks, without asking to hear each one: the frontends' observers are of this kind.
struct LookCounter : MachineObserver {
    explicit LookCounter(bool hears_every_look) : every(hears_every_look) {}
    // Answering true keeps the machine from passing over a polled wait, even when its
    // configuration allows that.
    bool wants_every_key_look() const override { return every; }
    void key_look(bool) override { ++looks; }
    bool every;
    int looks = 0;
};

StatusWait wait_for_key(bool skip_polled_waits, bool observer_wants_every_look) {
    MachineConfig config = keyboard_machine(true);
    config.skip_polled_waits = skip_polled_waits;
    Machine machine(config);
    LookCounter counter(observer_wants_every_look);
    machine.events().subscribe(counter);
    Cpu& cpu = machine.cpu();
    // 0.3 seconds is about five and a half ticks at 18.2 a second, so the wait runs across several
    // timer interrupts.
    const std::uint64_t press_at = cpu.clock().now() + cpu.clock().cycles_for_seconds(0.3);
    // The press is tied to a cycle and not to a number of looks, so it falls at the same moment
    // whether or not the wait is passed over.
    machine.scheduler().schedule(press_at, [&] { machine.keyboard().press(letter_a); });
    cpu.sti();
    StatusWait wait;
    for (;;) {
        const Registers status = call_ax(cpu, keyboard_service_interrupt, 0x0100);
        if (!status.flag_set(flag::zero)) {
            break;
        }
        // Reached only after an empty look. The read costs time as well, so it is part of the loop
        // whose timing the runs compare.
        wait.ticks_then = cpu.peek16(memory_map::bios_data_segment, bda::timer_ticks);
    }
    wait.key_seen_at = cpu.clock().now();
    wait.looks = counter.looks;
    // The counter is declared after the machine and so is destroyed before it. Unsubscribing
    // leaves the machine no reference to an observer that is gone.
    machine.events().unsubscribe(counter);
    return wait;
}

TEST(KeyboardStatusWait, IsPassedOverToTheKeyAtTheSameCycleUnlessEveryLookIsHeard) {
    // The run with skipping off is the yardstick: the other two must see the key at the same cycle
    // and with the same tick count.
    const StatusWait polled = wait_for_key(false, false);
    const StatusWait skipped = wait_for_key(true, false);
    const StatusWait heard = wait_for_key(true, true);
    EXPECT_GT(polled.ticks_then, 4) << "the wait spans timer ticks";
    for (const StatusWait* run : {&skipped, &heard}) {
        EXPECT_EQ(run->key_seen_at, polled.key_seen_at);
        EXPECT_EQ(run->ticks_then, polled.ticks_then);
    }
    // The skipped run may make less than one look for every hundred polled ones: 10 looks would
    // need more than 1,000 in the polled run.
    EXPECT_LT(skipped.looks * 100, polled.looks) << "the wait was passed over";
    EXPECT_EQ(heard.looks, polled.looks) << "an observer of every look hears every look";
}

} // namespace
} // namespace pc::testing
