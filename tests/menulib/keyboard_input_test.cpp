// The terminal driver's keyboard side: keys from the BIOS or DOS into the type-ahead ring,
// stuffed text, translation at the time a key is peeked or taken, and Ctrl-C.
#include "menulib/terminal/terminal_driver.hpp"
#include "program_fixture.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

using testing_support::InterruptSpy;
using testing_support::ProgramOnMachine;

// Puts keys into the emulated BIOS buffer and checks what the terminal driver makes of them.
// Peeking or taking a key first moves waiting keys into the driver's ring, if it has one; stuffed
// text is served ahead of them. The key is then translated under the current mode into a return
// value and a code. Peeking sets the current code and leaves the key, while taking it also sets
// the last code.
constexpr std::uint8_t editing_mode = 1;

struct Key {
    std::uint8_t scan;
    std::uint8_t character;
};

constexpr Key alt_c{0x2E, 0x00};
constexpr Key enter{0x1C, 0x0D};
constexpr Key f1{0x3B, 0x00};
constexpr Key f10{0x44, 0x00};
// Grey cursor keys carry E0h where other extended keys carry 0, and only the enhanced BIOS
// functions pass that byte on.
constexpr Key grey_up{0x48, 0xE0};
constexpr Key ctrl_c{0x2E, 0x03};

Key letter(char c) {
    return {0x1E, std::uint8_t(c)}; // the scan code does not matter for ordinary keys
}

class KeyboardInputTest : public testing::Test {
  protected:
    explicit KeyboardInputTest(pc::MachineConfig config = {})
        : on(std::move(config)), terminal(on.program, SnowFreeOutput::no) {
        terminal.initialise();
        // Set after initialise, so the tests start from the enhanced path whatever initialise
        // stored; the DOS test clears it again.
        terminal.key_state().enhanced_keyboard = true;
        terminal.set_type_ahead(on.scratch_block(ring_bytes), ring_bytes);
    }

    // Typed on the keyboard: into the BIOS keyboard buffer.
    bool type(Key key) {
        pc::Registers store;
        store.set_ah(0x05);
        store.set_ch(key.scan);
        store.set_cl(key.character);
        // Function 05h answers 0 in AL when the key was stored, so a full BIOS buffer makes this
        // false.
        return on.call(0x16, store).al() == 0;
    }
    void type_text(std::string_view text) {
        for (const char c : text) {
            // A failed ASSERT leaves only this helper; the calling test goes on.
            ASSERT_TRUE(type(letter(c)));
        }
    }
    bool bios_buffer_empty() {
        // Function 01h sets the zero flag when no key waits and does not remove one, so this check
        // can be repeated.
        pc::Registers status;
        status.set_ah(0x01);
        return on.call(0x16, status).zero();
    }
    std::int16_t take_code() {
        terminal.get_key();
        return terminal.last_key_code();
    }

    static constexpr std::uint16_t ring_bytes = 32;
    // Must stay before terminal, which is constructed from on.program.
    ProgramOnMachine on;
    TerminalDriver terminal;
};

TEST_F(KeyboardInputTest, ARingOf32BytesHoldsFifteenKeys) {
    // The BIOS buffer holds just 15 keys itself, so the sixteen are typed in two parts with a peek
    // between them to empty it. The ring then keeps 'a' to 'o' and loses 'p'.
    type_text("abcdefghij");
    EXPECT_EQ(terminal.peek_key(), 0x02);
    EXPECT_TRUE(bios_buffer_empty()) << "peeking drains the keyboard into the ring";
    type_text("klmnop");
    terminal.peek_key();
    for (char expected = 'a'; expected <= 'o'; ++expected) {
        EXPECT_EQ(take_code(), expected);
    }
    EXPECT_EQ(terminal.peek_key(), 0) << "the sixteenth key was dropped";
}

TEST_F(KeyboardInputTest, AltCDropsTheKeysWaitingAndIsQueuedItself) {
    type_text("ab");
    terminal.peek_key();
    type(alt_c);
    type(letter('d'));
    // Moving Alt-C into the ring throws out 'a' and 'b', which were already there; 'd' was typed
    // later and survives. The code 0x12E is 0x100 plus the scan code 0x2E.
    EXPECT_EQ(terminal.get_key(), 0x80);
    EXPECT_EQ(terminal.last_key_code(), 0x12E);
    EXPECT_EQ(take_code(), 'd');
    EXPECT_EQ(terminal.peek_key(), 0);
}

TEST_F(KeyboardInputTest, StuffedTextComesBeforeTypedKeysWithSemicolonAsEnter) {
    terminal.set_key_mode(editing_mode);
    type_text("x");
    // Stuffed after 'x' was typed, yet served before it. The semicolon comes out as code 13, and
    // the return value 0x06 depends on the editing mode set above.
    terminal.set_stuffed_text(on.place("ABC;"), 4);
    for (const char expected : {'A', 'B', 'C'}) {
        EXPECT_EQ(terminal.get_key(), 0x02);
        EXPECT_EQ(terminal.last_key_code(), expected);
    }
    EXPECT_EQ(terminal.peek_key(), 0x06) << "Enter, not taken by peeking";
    EXPECT_EQ(terminal.current_key_code(), 13);
    EXPECT_EQ(terminal.get_key(), 0x06);
    EXPECT_EQ(terminal.last_key_code(), 13);
    EXPECT_EQ(take_code(), 'x');
}

TEST_F(KeyboardInputTest, KeysAreTranslatedInTheModeInForceWhenTaken) {
    type(enter);
    EXPECT_EQ(terminal.peek_key(), 0x02) << "plain mode";
    terminal.set_key_mode(editing_mode);
    // The same waiting Enter gave 0x02 a moment ago: the ring keeps keys untranslated, so a mode
    // change also affects keys typed before it.
    EXPECT_EQ(terminal.get_key(), 0x06);
}

TEST_F(KeyboardInputTest, ExtendedKeysFromTheEnhancedBios) {
    type(f1);
    type(grey_up);
    EXPECT_EQ(take_code(), 28);
    EXPECT_EQ(take_code(), 5);
    EXPECT_EQ(terminal.key_state().last_character, 0xE0);
    EXPECT_EQ(terminal.key_state().last_scan_code, 0x48);
}

TEST_F(KeyboardInputTest, ClearTypeAheadDropsRingKeyboardAndStuffedText) {
    type_text("ab");
    terminal.peek_key();
    type_text("cd");
    // Now keys wait in all three places: "ab" in the ring, "cd" in the BIOS buffer and "xyz" as
    // stuffed text.
    terminal.set_stuffed_text(on.place("xyz"), 3);
    terminal.clear_type_ahead();
    EXPECT_EQ(terminal.peek_key(), 0);
    EXPECT_TRUE(bios_buffer_empty());
}

TEST_F(KeyboardInputTest, PeekWhenTypedLooksAtTheBiosBufferFirst) {
    terminal.set_stuffed_text(on.place("s"), 1);
    // Stuffed text alone does not count here, because the BIOS buffer is empty.
    EXPECT_EQ(terminal.peek_key_when_typed(), 0);
    type_text("t");
    EXPECT_EQ(terminal.peek_key_when_typed(), 0x02);
    EXPECT_EQ(terminal.current_key_code(), 's') << "stuffed text still comes first";
}

TEST_F(KeyboardInputTest, WithoutTheEnhancedKeyboardKeysComeThroughDos) {
    terminal.key_state().enhanced_keyboard = false;
    // The spy must be in place before the key is taken. Typing goes through interrupt 16h and adds
    // nothing to its record.
    InterruptSpy dos(on, 0x21);
    type(f10);
    EXPECT_EQ(take_code(), -9);
    EXPECT_EQ(terminal.key_state().last_scan_code, 0) << "DOS does not tell the scan code";
    EXPECT_GE(dos.with_function(0x06).size(), 2u) << "0, then the scan code";
}

TEST_F(KeyboardInputTest, WithoutARingPeekTellsOnlyThatAKeyWaits) {
    terminal.set_type_ahead({}, 0);
    EXPECT_EQ(terminal.peek_key(), 0);
    type_text("q");
    EXPECT_EQ(terminal.peek_key(), 0x02);
    // With no ring to move the key into, peeking leaves it in the BIOS and cannot know its code;
    // get_key supplies it.
    EXPECT_EQ(terminal.current_key_code(), 0);
    EXPECT_EQ(terminal.get_key(), 0x02);
    EXPECT_EQ(terminal.current_key_code(), 'q');
    EXPECT_EQ(terminal.last_key_code(), 'q');
    EXPECT_EQ(terminal.peek_key(), 0);
}

TEST_F(KeyboardInputTest, WithoutARingStuffedTextStillComesFirst) {
    terminal.set_type_ahead({}, 0);
    type_text("q");
    terminal.set_stuffed_text(on.place(";"), 1);
    terminal.set_key_mode(editing_mode);
    // Stuffed text can be translated without a ring, so peeking gives the real 0x06 here and not
    // just a sign that a key waits.
    EXPECT_EQ(terminal.peek_key(), 0x06);
    EXPECT_EQ(terminal.get_key(), 0x06);
    EXPECT_EQ(take_code(), 'q');
}

TEST_F(KeyboardInputTest, CtrlCIsIgnored) {
    terminal.install_ctrl_c_handler();
    const pc::FarPtr handler = on.machine.board().vector(0x23);
    // The vector points into the program's own code segment, so DOS will call the driver's
    // handler.
    EXPECT_EQ(handler.segment, testing_support::program_code.segment);
    terminal.set_type_ahead({}, 0);
    type(ctrl_c);
    // DOS finds the Ctrl-C while it answers and calls interrupt 23h, which returns at once: the
    // program goes on instead of ending.
    EXPECT_NO_THROW(terminal.peek_key());
    EXPECT_NO_THROW(terminal.clear_type_ahead());
}

} // namespace
} // namespace menulib
