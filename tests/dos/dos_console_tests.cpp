// The character functions and the console handles, over the video and keyboard BIOS.
#include "dos_test_support.hpp"

namespace {

using namespace dos_test;

// Feeds keys to DOS's character calls and console handles through a FakeBios and compares what
// comes back in registers with what reaches the screen. The tests that use bios() call it before
// run, so the fake is in place when the program starts; the buffered-input test makes a machine
// and a fake for each row instead.
class DosConsole : public DosTest {
  protected:
    // Made on first use and then shared, so keys and screen text add up over the whole test.
    FakeBios& bios() {
        if (!bios_) {
            bios_ = std::make_unique<FakeBios>(machine());
        }
        return *bios_;
    }
    // Function 06h goes both ways: DL = FFh asks for a key, another value is the character to
    // print.
    static pc::Registers direct(Calls& calls, std::uint8_t dl) {
        pc::Registers registers;
        registers.set_ah(0x06);
        registers.set_dl(dl);
        return calls.dos(registers);
    }
    // Function 0Ah works on one buffer: capacity in byte 0, the count DOS fills in at byte 1, text
    // from byte 2. For "ac" the count is 2, the text lies at 702h and 703h, and the carriage
    // return at 704h is stored but not counted.
    std::string buffered(Calls& calls, std::uint8_t capacity) {
        auto& memory = pc::machine_cpu(calls.cpu()).memory();
        memory.write8(calls.at(0x700), capacity);
        pc::Registers registers;
        registers.set_ah(0x0A);
        registers.ds = calls.data_segment();
        registers.dx = 0x700;
        calls.dos(registers);
        const std::uint8_t count = memory.read8(calls.at(0x701));
        EXPECT_EQ(memory.read8(calls.at(std::uint16_t(0x702 + count))), '\r');
        return calls.text_at(0x702, count);
    }

  private:
    std::unique_ptr<FakeBios> bios_;
};

TEST_F(DosConsole, DirectInputGivesAnExtendedKeyInTwoCallsAndZeroFlagWhenNoneWaits) {
    bios();
    run([&](Calls& calls) {
        auto none = direct(calls, 0xFF);
        EXPECT_TRUE(none.zero());
        EXPECT_EQ(none.al(), 0);
        // The low byte is 0 and the scan code 3Bh is in the high byte. The first call therefore
        // returns AL = 0 just as an empty keyboard does, and only the zero flag tells the two
        // apart.
        bios().press_key(0x3B00); // F1
        bios().type("a");
        const auto first = direct(calls, 0xFF);
        EXPECT_FALSE(first.zero());
        EXPECT_EQ(first.al(), 0x00);
        const auto second = direct(calls, 0xFF);
        EXPECT_FALSE(second.zero());
        EXPECT_EQ(second.al(), 0x3B);
        EXPECT_EQ(direct(calls, 0xFF).al(), 'a');
        EXPECT_TRUE(direct(calls, 0xFF).zero());
        // The one call that prints. The screen holding nothing but Z also shows that the input
        // calls did not echo.
        direct(calls, 'Z');
    });
    EXPECT_EQ(bios().screen(), "Z");
}

TEST_F(DosConsole, BufferedInputEchoesEditsAndKeepsToItsCapacity) {
    struct Case {
        std::string typed;
        std::uint8_t capacity;
        std::string line;
        std::string screen;
    };
    // A backspace wipes a column by going back, printing a space and going back again. In the last
    // row ^A fills two columns, so one backspace key wipes twice. In the second, c and d find the
    // buffer full and only beep (07h).
    const Case cases[] = {
        {"ab\bc\r", 10, "ac", "ab\b \bc\r"},
        {"abcd\r", 3, "ab", "ab\x07\x07\r"},       // two characters and the carriage return
        {"xy\x1bok\r", 10, "ok", "xy\\\r\nok\r"},  // Esc starts the line again
        {"\x01\b!\r", 10, "!", "^A\b \b\b \b!\r"}, // control characters show as ^X
    };
    for (const auto& [typed, capacity, line, screen] : cases) {
        pc::MachineConfig machine_config = config;
        // A machine for each row, so neither leftover keys nor screen text reach the next one.
        pc::Machine computer(machine_config);
        FakeBios keys(computer);
        keys.type(typed);
        std::string got;
        dos_test::run(computer, [&](Calls& calls) { got = buffered(calls, capacity); });
        EXPECT_EQ(got, line) << typed;
        EXPECT_EQ(keys.screen(), screen) << typed;
    }
}

TEST_F(DosConsole, CharacterFunctionsEchoOrNotAsDosDoes) {
    bios().type("ab\x03x");
    run([&](Calls& calls) {
        EXPECT_EQ(calls.dos(0x01).al(), 'a');  // with echo
        EXPECT_EQ(calls.dos(0x08).al(), 'b');  // without
        EXPECT_EQ(calls.dos(0x07).al(), 0x03); // direct: no Ctrl-C check
        // The x is still waiting here; the call after this takes it, and the status turns to 00h.
        EXPECT_EQ(calls.dos(0x0B).al(), 0xFF);
        calls.dos(0x07);
        EXPECT_EQ(calls.dos(0x0B).al(), 0x00);
        calls.put(0x600, "Hello, world$ and not this");
        pc::Registers string;
        string.set_ah(0x09);
        string.ds = calls.data_segment();
        string.dx = 0x600;
        calls.dos(string);
        pc::Registers tab;
        tab.set_ah(0x02);
        tab.set_dl('\t');
        calls.dos(tab);
        tab.set_dl('|');
        calls.dos(tab);
    });
    // Only the a was echoed. With "Hello, world" the cursor stands at column 13, so the tab prints
    // three spaces to reach column 16.
    EXPECT_EQ(bios().screen(), "aHello, world   |");
}

TEST_F(DosConsole, TheStandardHandlesAreTheConsole) {
    bios().type("dir\r");
    std::string line;
    run([&](Calls& calls) {
        EXPECT_EQ(calls.write(1, "out ").ax, 4);
        EXPECT_EQ(calls.write(2, "err ").ax, 4);
        const auto read = calls.read(0, 100, &line);
        // Four keys give five bytes, because the carriage return is followed by a line feed, in
        // the data as on the screen.
        EXPECT_EQ(read.ax, 5);
    });
    EXPECT_EQ(line, "dir\r\n");
    EXPECT_EQ(bios().screen(), "out err dir\r\n");
}

TEST_F(DosConsole, FlushEmptiesTheKeyboardBufferWithoutLookingForKeys) {
    bios().type("typed ahead");
    run([&](Calls& calls) {
        // The count is taken before the flush, so a flush that polled the keyboard to empty it
        // would change it.
        const int looks = bios().key_looks;
        pc::Registers flush;
        flush.set_ah(0x0C);
        flush.set_al(0x00);
        calls.dos(flush);
        EXPECT_TRUE(bios().buffer_empty());
        EXPECT_EQ(bios().key_looks, looks);
        // Then it reads a key typed after the flush.
        bios().type("x");
        bios().typed_later = {'k'};
        // AL names the input function to run after the flush. The waiting x must be lost, so the
        // answer can only be the later k.
        flush.set_al(0x08);
        EXPECT_EQ(calls.dos(flush).al(), 'k');
    });
}

TEST_F(DosConsole, ControlCTypedDuringOutputIsFoundBetweenCalls) {
    bios().type("\x03");
    bool went_on = false;
    run([&](Calls& calls) {
        pc::Registers character;
        character.set_ah(0x02);
        character.set_dl('*');
        calls.dos(character);
        // Not reached: the star is printed, then the waiting Ctrl-C shows as ^C and ends the
        // program before the call returns.
        went_on = true;
    });
    EXPECT_FALSE(went_on);
    EXPECT_EQ(bios().screen(), "*^C\r\n");
}

} // namespace
