// The headless driver with the real machine: when the script's keys arrive, what the pauses do,
// how a run stops, and the trace it leaves.
#include "frontend/entry.hpp"
#include "frontend/exit_status.hpp"
#include "frontend_run_support.hpp"
#include "guest/dos_calls.hpp"
#include "pc/timer/pit.hpp"
#include "pc/timer/speaker.hpp"
#include "support/temp_folder.hpp"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace frontend::testing {
namespace {

// Runs small guest programs on the real machine without a window and checks what the key script,
// the trace, the exit status and the output files make of them. A test wraps a lambda as a
// program, runs it with a script and options, and reads back the outcome and the parsed trace
// lines; the entry tests go through main with a command line instead. A program's looks for a key
// drive much of this: they let the script hand over keys and let changed screens be recorded. The
// key constants hold the scan code in the high byte and the character in the low byte.
constexpr std::uint16_t key_a = 0x1E61;
constexpr std::uint16_t key_b = 0x3062;
constexpr std::uint16_t key_x = 0x2D78;
constexpr std::uint16_t key_y = 0x1579;
constexpr std::uint16_t key_z = 0x2C7A;
constexpr std::uint16_t key_enter = 0x1C0D;
// 10 emulated seconds in ticks: 10 s x 1,193,182 Hz / 65,536.
constexpr double grace_ticks = 182.065;

using Drains = std::vector<std::vector<std::uint16_t>>;

// Reads until a look finds nothing, so each call ends with one empty look, and that look counts in
// the script's hand-over rules.
std::vector<std::uint16_t> drain(guest::Processor& cpu) {
    std::vector<std::uint16_t> keys;
    while (key_waiting(cpu)) {
        keys.push_back(read_key(cpu));
    }
    return keys;
}

// Seven rounds are needed for three keys: one drain finds nothing and brings the next key in, and
// the drain after it takes the key. The last round shows that nothing is left.
TEST(ScriptHandOver, AProgramThatDrainsTheBufferGetsAKeyOnceItHasHandledTheOneBefore) {
    Drains drains;
    const auto run = run_headless_with("ab<Enter>", program_of([&](guest::ProgramContext& context) {
                                           for (int round = 0; round < 7; ++round) {
                                               drains.push_back(drain(context.cpu()));
                                           }
                                           return std::uint8_t(0);
                                       }));
    // The first look finds nothing and hands over the first key. The empty look that ends the
    // drain of a key hands over nothing: the next drain's first look does.
    EXPECT_EQ(drains, (Drains{{}, {key_a}, {}, {key_b}, {}, {key_enter}, {}}));
    // A used-up script does not spoil a program that ends by itself soon enough; its own code is
    // still reported.
    EXPECT_EQ(run.outcome.exit_code, 0);
}

TEST(ScriptHandOver, TypeAheadArrivesWhileTheProgramIsBusy) {
    std::uint16_t first = 0;
    Drains drains;
    run_headless_with("a<type:xyz>b", program_of([&](guest::ProgramContext& context) {
                          first = read_key(context.cpu());
                          // Work without a single look for a key. The typed text must be in the
                          // buffer by its end, so the first drain gets all three keys at once.
                          context.cpu().run_counting_loop(1000);
                          for (int round = 0; round < 3; ++round) {
                              drains.push_back(drain(context.cpu()));
                          }
                          return std::uint8_t(0);
                      }));
    EXPECT_EQ(first, key_a);
    EXPECT_EQ(drains, (Drains{{key_x, key_y, key_z}, {}, {key_b}}));
}

TEST(ScriptHandOver, TypeAheadIntoAFullBufferDropsTheRest) {
    Drains drains;
    run_headless_with("<type:xxxxxxxxxxxxxxxxxxxx>",
                      program_of([&](guest::ProgramContext& context) {
                          // One drain is enough, and its first look already finds keys: typed
                          // text, unlike a plain key, does not wait for an empty look.
                          drains.push_back(drain(context.cpu()));
                          return std::uint8_t(0);
                      }));
    // The default buffer of 16 words holds 15 keys.
    ASSERT_EQ(drains.size(), 1u);
    EXPECT_EQ(drains[0], std::vector<std::uint16_t>(15, key_x));
}

// Even when the program looks for keys again before it reads the flags.
TEST(ScriptHandOver, AShiftPrefixHoldsTheShiftKeyUntilTheProgramHasReadTheFlags) {
    std::vector<std::uint8_t> flags;
    run_headless_with("<Shift-F1>a", program_of([&](guest::ProgramContext& context) {
                          for (int key = 0; key < 2; ++key) {
                              // Taking the key must not release Shift yet, and neither must the
                              // two looks that follow; the release waits until the flags have been
                              // read.
                              read_key(context.cpu());
                              key_waiting(context.cpu());
                              key_waiting(context.cpu());
                              pc::Registers registers;
                              // Function 02h of the keyboard interrupt returns the shift flags in
                              // AL.
                              registers.set_ah(0x02);
                              context.cpu().interrupt(keyboard_interrupt, registers);
                              flags.push_back(registers.al());
                          }
                          return std::uint8_t(0);
                      }));
    using pc::bda::keyboard_flag::left_shift;
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0] & left_shift, left_shift);
    // The plain key after it must find Shift up again, so the prefix reaches no further than its
    // own key.
    EXPECT_EQ(flags[1] & left_shift, 0);
}

struct NoKeyCase {
    const char* script;
    // Counts the looks that find nothing between taking the first key and finding the second.
    int empty_looks_before_second_key;
};

class NoKeyLooksTest : public ::testing::TestWithParam<NoKeyCase> {};

// Without a pause the second look that finds the buffer empty after a key was taken hands over
// the next key (the first ends the program's drain); <nokey:N> makes that look the first of N
// that find nothing.
INSTANTIATE_TEST_SUITE_P(Counts, NoKeyLooksTest,
                         ::testing::Values(NoKeyCase{"ab", 2}, NoKeyCase{"a<nokey:0>b", 2},
                                           NoKeyCase{"a<nokey:1>b", 3}, NoKeyCase{"a<nokey:3>b", 5},
                                           NoKeyCase{"a<nokey:2><nokey:2>b", 6}));

// The count is 2 plus the sum of the pauses. For a<nokey:3>b, look 1 ends the drain, looks 2 to 4
// are the pause, look 5 is empty but hands over b, and look 6 finds it: 5 empty looks. Two pauses
// of 2 add up to 6.
TEST_P(NoKeyLooksTest, PassLooksWithoutAKey) {
    std::vector<int> empty_looks;
    run_headless_with(GetParam().script, program_of([&](guest::ProgramContext& context) {
                          for (int key = 0; key < 2; ++key) {
                              int empty = 0;
                              while (!key_waiting(context.cpu())) {
                                  ++empty;
                              }
                              read_key(context.cpu());
                              empty_looks.push_back(empty);
                          }
                          return std::uint8_t(0);
                      }));
    // The first key has no drain before it, so a single empty look brings it in, whatever the
    // script says later.
    EXPECT_EQ(empty_looks, (std::vector<int>{1, GetParam().empty_looks_before_second_key}));
}

TEST(ScriptPauses, IdleHoldsTheNextKeyBackForItsTicks) {
    std::vector<std::uint32_t> ticks;
    run_headless_with("a<idle:18>b", program_of([&](guest::ProgramContext& context) {
                          for (int key = 0; key < 2; ++key) {
                              read_key(context.cpu());
                              // Read straight after the key, so that the difference of the two
                              // counts is the time the second key was held back.
                              ticks.push_back(ticks_now(context.cpu()));
                          }
                          return std::uint8_t(0);
                      }));
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_GE(ticks[1] - ticks[0], 18u);
    // The counter moves in whole ticks and the pause can begin anywhere within one, so one tick
    // more than 18 is allowed.
    EXPECT_LE(ticks[1] - ticks[0], 19u);
}

std::unique_ptr<guest::Program> reading_keys_for_ever() {
    // The return type is written out because the lambda never returns; without it the type would
    // be deduced as void.
    return program_of([](guest::ProgramContext& context) -> std::uint8_t {
        while (true) {
            read_key(context.cpu());
        }
    });
}

TEST(RunEnd, AUsedUpScriptStopsTheRunTenSecondsAfterTheNextEmptyLook) {
    const auto run = run_headless_with("a", reading_keys_for_ever());
    EXPECT_EQ(run.outcome.exit_status, exit_status::run_stopped);
    // A stopped program has no exit code, which keeps a stop apart from a program that ended with
    // some number.
    EXPECT_FALSE(run.outcome.exit_code);
    EXPECT_EQ(run.outcome.stop_reason, "script used up");
    EXPECT_NE(run.outcome.message.find("key script is used up"), std::string::npos);
    const auto keys = run.of_type("key");
    ASSERT_EQ(keys.size(), 1u);
    ASSERT_EQ(run.trace.back()["type"], "halt");
    EXPECT_EQ(run.trace.back()["reason"], "script used up");
    // Trace times are in ticks with fractions. The program looks again right after taking the key,
    // so the time from the key to the halt is close to the whole grace period; half a tick covers
    // the code between.
    const double waited = run.trace.back()["t"].get<double>() - keys[0]["t"].get<double>();
    EXPECT_NEAR(waited, grace_ticks, 0.5);
}

TEST(RunEnd, TheWatchdogStopsAProgramThatNeverLooksForAKey) {
    RunOptions options = headless_options();
    // The script is empty too, but its grace period starts at an empty look, which this program
    // never makes. That leaves the tick limit to end the run.
    options.machine.max_ticks = 50;
    const auto run =
        run_headless_with("", program_of([](guest::ProgramContext& context) -> std::uint8_t {
                              while (true) {
                                  context.cpu().run_counting_loop(1000);
                              }
                          }),
                          options);
    EXPECT_EQ(run.outcome.exit_status, exit_status::run_stopped);
    EXPECT_EQ(run.outcome.stop_reason, "max ticks");
    ASSERT_EQ(run.trace.back()["type"], "halt");
    // The halt comes within a hundredth of a tick of the limit, even in the middle of a counting
    // loop.
    EXPECT_NEAR(run.trace.back()["t"].get<double>(), 50.0, 0.01);
}

TEST(RunEnd, TheProgramsExitCodeIsTheExitStatus) {
    const auto run =
        run_headless_with("", program_of([](guest::ProgramContext&) { return std::uint8_t(3); }));
    // The code passes through unchanged, and the trace closes with an exit line instead of a halt
    // line.
    EXPECT_EQ(run.outcome.exit_status, 3);
    ASSERT_EQ(run.trace.back()["type"], "exit");
    EXPECT_EQ(run.trace.back()["code"], 3);
}

// 1,193,182 Hz / 1193 is about 1000.15 Hz, which the trace gives as 1000.
constexpr std::uint16_t divisor_for_1000_hz = 1193;
// Both bits are needed for a tone: the gate lets timer channel 2 count, and the data bit lets its
// output reach the speaker.
constexpr std::uint8_t speaker_bits =
    pc::system_control_bit::timer_2_gate | pc::system_control_bit::speaker_data;

// The mode byte must come first, because it makes the channel expect the low byte of the divisor
// and then the high byte. For 1193, which is 04A9h, that is A9h and then 04h.
void speaker_on(guest::Processor& cpu, std::uint16_t divisor) {
    constexpr std::uint8_t channel_2_square_wave = 0xB6;
    cpu.out8(pc::pit_port::mode_command, channel_2_square_wave);
    cpu.out8(pc::pit_port::channel_2, std::uint8_t(divisor));
    cpu.out8(pc::pit_port::channel_2, std::uint8_t(divisor >> 8));
    // Read and written back with the bits added, since the other bits of this port control other
    // things.
    const std::uint8_t control = cpu.in8(pc::speaker_port::system_control);
    cpu.out8(pc::speaker_port::system_control, std::uint8_t(control | speaker_bits));
}

// Clears the same two bits and leaves the timer channel programmed as it was.
void speaker_off(guest::Processor& cpu) {
    const std::uint8_t control = cpu.in8(pc::speaker_port::system_control);
    cpu.out8(pc::speaker_port::system_control, std::uint8_t(control & ~speaker_bits));
}

// The clock turns seconds into cycles, so the wait is as long on any processor speed. No key is
// looked for meanwhile, so nothing else is set off by the wait.
void wait_seconds(pc::Cpu& cpu, double seconds) {
    cpu.spend_long(cpu.clock().cycles_for_seconds(seconds));
}

// Writes "HI", takes a key, sounds 1000 Hz for about a tick, writes "!" and ends with code 7.
std::unique_ptr<guest::Program> greeting_program() {
    return program_of([](guest::ProgramContext& context) {
        // The timing calls used below belong to the machine's own processor type, so the general
        // one is converted first.
        pc::Cpu& cpu = pc::machine_cpu(context.cpu());
        write_text(cpu, "HI");
        read_key(cpu);
        speaker_on(cpu, divisor_for_1000_hz);
        // Written while the tone sounds and with no look for a key after it, so it has no screen
        // line of its own and shows up together with the final mark.
        write_text(cpu, "-");
        // One tick is 65,536 timer clocks; turned into cycles, it sets the length of the tone.
        cpu.spend_long(cpu.clock().cycle_of_timer_clock(pc::timer_clocks_per_tick));
        speaker_off(cpu);
        write_text(cpu, "!");
        return std::uint8_t(7);
    });
}

TEST(Trace, EventsComeInOrderWithEachChangedScreenBeforeItsMoment) {
    const auto run = run_headless_with("x", greeting_program());
    // The screen written during the tone shows at the program's end, after the tone.
    EXPECT_EQ(run.types(), (std::vector<std::string>{"screen", "exec", "screen", "key", "tone",
                                                     "screen", "exit"}));
    // Equal times are allowed, since a screen and the event it comes before may share a moment.
    double previous = 0;
    for (const auto& line : run.trace) {
        EXPECT_GE(line["t"].get<double>(), previous) << line.dump();
        previous = line["t"].get<double>();
    }
    EXPECT_EQ(run.trace[1]["program"], "A:\\TEST.EXE");
    EXPECT_EQ(run.trace[1]["tail"], "");
    // The blank in third place shows that this screen was taken before the dash was written.
    EXPECT_EQ(run.trace[2]["rows"][0].get<std::string>().substr(0, 3), "HI ");
    EXPECT_EQ(run.trace[3]["key"], "x");
    // The same word as key_x, as four hexadecimal digits.
    EXPECT_EQ(run.trace[3]["code"], "2D78");
    EXPECT_EQ(run.trace[4]["hz"], 1000);
    EXPECT_NEAR(run.trace[4]["ticks"].get<double>(), 1.0, 0.01);
    EXPECT_EQ(run.trace[5]["rows"][0].get<std::string>().substr(0, 5), "HI-! ");
    EXPECT_EQ(run.trace[6]["code"], 7);
}

TEST(Trace, ASpeakerLeftOnHoldsTheTraceBackFiveSecondsAtMost) {
    const auto run = run_headless_with("", program_of([](guest::ProgramContext& context) {
                                           pc::Cpu& cpu = pc::machine_cpu(context.cpu());
                                           speaker_on(cpu, divisor_for_1000_hz);
                                           write_text(cpu, "A");
                                           // This look for a key is what gets the changed screen
                                           // recorded before the long wait starts.
                                           key_waiting(cpu);
                                           // Six seconds is longer than the tone may hold the
                                           // trace back, so its line is due by the next screen.
                                           wait_seconds(cpu, 6);
                                           write_text(cpu, "B");
                                           key_waiting(cpu);
                                           wait_seconds(cpu, 3);
                                           return std::uint8_t(0);
                                       }));
    EXPECT_EQ(run.types(),
              (std::vector<std::string>{"screen", "exec", "tone", "screen", "screen", "exit"}));
    // Written with the screen of "B", not at the end.
    const auto tone = run.of_type("tone").at(0);
    EXPECT_EQ(tone["sounding"], true);
    // The length runs to the screen of B, 6 x 18.2065 or about 109.2 ticks. A line written at the
    // end of the run would give 9 seconds, about 163.9 ticks.
    EXPECT_NEAR(tone["ticks"].get<double>(), 6 * 18.2065, 0.1);
}

TEST(Trace, WithDosCallsEveryInterrupt21hCallIsALine) {
    RunOptions options = headless_options();
    options.driver.trace_dos_calls = true;
    const auto run = run_headless_with(
        "", program_of([](guest::ProgramContext& context) {
            pc::Cpu& cpu = pc::machine_cpu(context.cpu());
            pc::Registers version;
            // Function 30h takes no file name and does not fail, so it stands for a line without
            // an error.
            version.ax = 0x3000;
            cpu.interrupt(0x21, version);
            constexpr std::uint16_t name_offset = 0x5C; // the prefix's first FCB, unused
            // The name takes 14 bytes with its closing zero, from 5Ch to 69h, and so stays clear
            // of the command tail at 80h.
            cpu.memory().write_asciiz({context.psp_segment(), name_offset}, "Q:\\NOFILE.TXT");
            pc::Registers open;
            open.ax = 0x3D00;
            open.ds = context.psp_segment();
            open.dx = name_offset;
            cpu.interrupt(0x21, open);
            return std::uint8_t(0);
        }),
        options);
    const auto calls = run.of_type("dos");
    // Just the two calls the program makes itself are listed; starting and ending it add no lines
    // of this type.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["function"], "30");
    EXPECT_FALSE(calls[0].contains("error"));
    EXPECT_EQ(calls[1]["function"], "3D");
    EXPECT_EQ(calls[1]["al"], "00");
    EXPECT_EQ(calls[1]["subject"], "Q:\\NOFILE.TXT");
    // The default of 0 makes a line with no error field fail here too.
    EXPECT_NE(calls[1].value("error", 0), 0);
}

TEST(Trace, AServiceTheMachineLacksIsALineOnceInTheTraceAndOnStandardError) {
    const auto run = run_headless_with("", program_of([](guest::ProgramContext& context) {
                                           // The same call is made twice to show that the second
                                           // adds no line.
                                           for (int i = 0; i < 2; ++i) {
                                               pc::Registers missing;
                                               missing.ax = 0x5F00;
                                               context.cpu().interrupt(0x21, missing);
                                           }
                                           pc::Registers multiplex;
                                           multiplex.ax = 0x1100;
                                           context.cpu().interrupt(0x2F, multiplex);
                                           return std::uint8_t(0);
                                       }));
    const auto lines = run.of_type("unsupported");
    // Three calls but two services, in the order in which each was first asked for.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["service"], "INT 21h function 5Fh");
    EXPECT_EQ(lines[1]["service"], "INT 2Fh function 11h");
    EXPECT_EQ(run.outcome.error_lines,
              (std::vector<std::string>{"INT 21h function 5Fh is not supported here",
                                        "INT 2Fh function 11h is not supported here"}));
}

TEST(Trace, TheSameRunTwiceGivesTheSameTrace) {
    const auto first = run_headless_with("x", greeting_program());
    const auto second = run_headless_with("x", greeting_program());
    // Two empty traces would be equal as well, so the first must hold something.
    EXPECT_FALSE(first.trace_text.empty());
    EXPECT_EQ(first.trace_text, second.trace_text);
}

TEST(Trace, ScreensShowGlyphsAttributesAndTheCursor) {
    const wenk_test::TempFolder scratch;
    RunOptions options = headless_options();
    options.driver.screen_file = scratch / "last-screen.jsonl";
    const auto run =
        run_headless_with("", program_of([](guest::ProgramContext& context) {
                              pc::Cpu& cpu = pc::machine_cpu(context.cpu());
                              const std::uint16_t video = pc::memory_map::colour_video_segment;
                              // Video memory holds a character and then its attribute for each
                              // cell: 01h on 1Fh, B3h on 70h and 00h on 4Eh.
                              const std::uint8_t cells[] = {0x01, 0x1F, 0xB3, 0x70, 0x00, 0x4E};
                              for (std::uint16_t i = 0; i < sizeof cells; ++i) {
                                  cpu.poke8(video, i, cells[i]);
                              }
                              pc::Registers registers;
                              registers.set_ah(0x02); // set cursor position
                              // DH is the row and DL the column, counted from 0, so 0305h is row
                              // 3, column 5.
                              registers.dx = 0x0305;
                              cpu.interrupt(video_interrupt, registers);
                              key_waiting(cpu);
                              return std::uint8_t(0);
                          }),
                          options);
    const auto screens = run.of_type("screen");
    ASSERT_FALSE(screens.empty());
    const auto& screen = screens.back();
    EXPECT_EQ(screen["rows"].size(), 25u);
    // The length is counted in bytes of the encoded text, not in characters. The zero character
    // shows as a blank.
    EXPECT_EQ(screen["rows"][0].get<std::string>().substr(0, std::string("☺│ ").size()), "☺│ ");
    // Two hexadecimal digits for each cell: the three written here, then 07 for the untouched cell
    // after them.
    EXPECT_EQ(screen["attrs"][0].get<std::string>().substr(0, 8), "1F704E07");
    // 80 columns of two digits each.
    EXPECT_EQ(screen["attrs"][0].get<std::string>().size(), 160u);
    EXPECT_EQ(screen["cursor"], nlohmann::json::parse("[3,5,true]"));
    std::string text;
    const auto last = read_lines(*options.driver.screen_file, text);
    // The trace may hold several screens, but the screen file holds just the last one.
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0]["rows"], screen["rows"]);
}

struct MainRun {
    int status;
    std::string errors;
};

// Calls main in this process with a made-up command line. The program is given as a function, so
// that main can build it at the point where it needs it.
MainRun run_main(std::vector<std::string> arguments,
                 std::function<std::unique_ptr<guest::Program>()> make) {
    arguments.insert(arguments.begin(), "test");
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, so that vector must not change once this
    // loop has run.
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    const ProgramDescription description{
        .name = "test",
        .dos_path = "A:\\TEST.EXE",
        .add_options = {},
        .command_tail = [] { return std::string(); },
        .make_program = std::move(make),
    };
    ::testing::internal::CaptureStderr();
    // The capture started just before must be ended by the call below, or the messages would run
    // into those of a later test.
    const int status = main(int(argv.size()), argv.data(), description);
    return {status, ::testing::internal::GetCapturedStderr()};
}

TEST(ProgramEntry, GivesTheExitStatusesItDocuments) {
    const auto ends_with = [](std::uint8_t code) {
        // The code is captured by value at both levels, since each inner function outlives the
        // call that made it.
        return [code] { return program_of([code](guest::ProgramContext&) { return code; }); };
    };
    EXPECT_EQ(run_main({"--headless"}, ends_with(42)).status, 42);
    const auto bad_script = run_main({"--headless", "--keys", "ab<Bogus>"}, ends_with(0));
    EXPECT_EQ(bad_script.status, exit_status::bad_options);
    // The bracket that opens the unknown name is the third character of the script, so the message
    // points to column 3.
    EXPECT_NE(bad_script.errors.find("line 1, column 3"), std::string::npos) << bad_script.errors;
    const auto bad_option = run_main({"--headless", "--cpu", "z80"}, ends_with(0));
    EXPECT_EQ(bad_option.status, exit_status::bad_options);
    EXPECT_NE(bad_option.errors.find("--cpu"), std::string::npos) << bad_option.errors;
    const auto stopped = run_main({"--headless", "--keys", "a"}, reading_keys_for_ever);
    EXPECT_EQ(stopped.status, exit_status::run_stopped);
    EXPECT_NE(stopped.errors.find("key script is used up"), std::string::npos) << stopped.errors;
}

TEST(ProgramEntry, AnOutputFileThatCannotKeepWhatIsWrittenIsABadOption) {
    // Opening this device succeeds and each write to it fails for lack of space, so the fault
    // shows only when output is written.
    if (!std::filesystem::is_character_file("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this host";
    }
    for (const std::string option : {"--trace", "--screen", "--wav", "--png"}) {
        const auto full = run_main({"--headless", option, "/dev/full"}, [] {
            return program_of([](guest::ProgramContext&) { return std::uint8_t(0); });
        });
        // The program itself ends with 0, so the status must come from the output that could not
        // be kept.
        EXPECT_EQ(full.status, exit_status::bad_options) << option;
        EXPECT_NE(full.errors.find("/dev/full: "), std::string::npos) << full.errors;
    }
}

TEST(ProgramEntry, AMachineThatCannotStartTheProgramIsABadOptionThatSaysWhy) {
    struct Case {
        std::vector<std::string> options;
        std::string_view says;
    };
    // Each machine is refused for a reason of its own: a starting folder that is not there, an
    // environment of over 40,000 bytes against 32,768, and too little memory for the program.
    const Case cases[] = {
        {{"--drive", "C=" + ::testing::TempDir() + ",cwd=\\NOPE"}, "has no folder \\NOPE"},
        {{"--env", "BIG=" + std::string(40'000, 'a')}, "environment is larger than 32 KiB"},
        {{"--conventional-kb", "64"}, "not enough conventional memory"},
    };
    for (const auto& [options, says] : cases) {
        std::vector<std::string> arguments{"--headless"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto refused = run_main(arguments, [] {
            return program_of([](guest::ProgramContext&) { return std::uint8_t(0); });
        });
        EXPECT_EQ(refused.status, exit_status::bad_options) << says;
        EXPECT_NE(refused.errors.find(says), std::string::npos) << refused.errors;
    }
}

std::unique_ptr<guest::Program> ending_at_once() {
    return program_of([](guest::ProgramContext&) { return std::uint8_t(0); });
}

std::string contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Output files are opened, and so emptied, only once the machine is built and its program
// starts: every refusal leaves them as they were, and an unwritable printer file is refused.
TEST(ProgramEntry, ARefusedRunLeavesItsOutputFilesAsTheyWere) {
    const wenk_test::TempFolder scratch;
    const std::string trace = (scratch / "trace.jsonl").string();
    const std::string screen = (scratch / "screen.jsonl").string();
    const std::vector<std::vector<std::string>> refusals = {
        {"--drive", "C=" + scratch.path().string() + ",cwd=\\NOPE"},
        {"--conventional-kb", "64"},
        {"--printer", "/no/such/folder/printer.txt"},
    };
    // Both files are filled again before each run, so that one refusal's result cannot hide
    // another's.
    for (const auto& refusal : refusals) {
        std::ofstream(trace) << "old trace";
        std::ofstream(screen) << "old screen";
        // The output options come before the refused one, so an entry that opened files while
        // reading its options would already have emptied them.
        std::vector<std::string> arguments{"--headless", "--trace", trace, "--screen", screen};
        arguments.insert(arguments.end(), refusal.begin(), refusal.end());
        const auto refused = run_main(arguments, ending_at_once);
        EXPECT_EQ(refused.status, exit_status::bad_options) << refusal[0];
        EXPECT_EQ(contents(trace), "old trace") << refusal[0];
        EXPECT_EQ(contents(screen), "old screen") << refusal[0];
    }
    // The status alone does not say which option was at fault, so the message must name the option
    // and its path.
    const auto printer =
        run_main({"--headless", "--printer", "/no/such/folder/printer.txt"}, ending_at_once);
    EXPECT_NE(printer.errors.find("--printer /no/such/folder/printer.txt"), std::string::npos)
        << printer.errors;
}

// A picture that cannot be written leaves the path it was given in place, whatever stands there.
TEST(ProgramEntry, APictureThatCannotBeWrittenRemovesNothing) {
    const wenk_test::TempFolder scratch;
    const std::filesystem::path full_device = scratch / "full";
    // The full device (1, 7), where the host lets a test make a device node.
    if (::mknod(full_device.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "cannot make a device node here";
    }
    // The link gives a second way to the same device, so both a device named directly and one
    // named through a link are tried.
    std::filesystem::create_symlink(full_device, scratch / "link.png");
    for (const std::filesystem::path& given : {full_device, scratch / "link.png"}) {
        const auto failed = run_main({"--headless", "--png", given.string()}, ending_at_once);
        EXPECT_EQ(failed.status, exit_status::bad_options) << given;
        EXPECT_NE(failed.errors.find("cannot write this picture"), std::string::npos)
            << failed.errors;
    }
    // Checked after both runs: tidying up after a failed picture must not take away the device or
    // the link.
    EXPECT_TRUE(std::filesystem::is_character_file(full_device));
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / "link.png"));
}

// Each numbered picture is a new file: a name already taken, by a link or a file, is refused and
// left as it was, and the pictures after it are still made.
TEST(ProgramEntry, NumberedPicturesNeverWriteThroughWhatTheFolderHolds) {
    const wenk_test::TempFolder scratch;
    const wenk_test::TempFolder pictures;
    std::ofstream(scratch / "target.txt") << "keep";
    // The target lies in the other folder, so a picture written through the link would change a
    // file outside the picture folder.
    std::filesystem::create_symlink(scratch / "target.txt", pictures / "screen-00001.png");
    std::ofstream(pictures / "screen-00002.png") << "old";
    const auto run =
        run_main({"--headless", "--keys", "abcd", "--png-each", pictures.path().string()}, [] {
            return program_of([](guest::ProgramContext& context) {
                // Each text is followed by a look for a key, which makes it a screen of its own.
                // Four screens for two taken numbers leave pictures to be made after the refused
                // ones.
                for (const char* text : {"one", "two", "three", "four"}) {
                    write_text(context.cpu(), text);
                    read_key(context.cpu());
                }
                return std::uint8_t(0);
            });
        });
    // The refused names decide the status, although later pictures were written and the program
    // ended with 0.
    EXPECT_EQ(run.status, exit_status::bad_options);
    EXPECT_NE(run.errors.find("screen-00001.png"), std::string::npos) << run.errors;
    EXPECT_EQ(contents(scratch / "target.txt"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(pictures / "screen-00001.png"));
    EXPECT_EQ(contents(pictures / "screen-00002.png"), "old");
    EXPECT_GT(std::filesystem::file_size(pictures / "screen-00003.png"), 0u);
}

// The parameter is the number of the signal that the program raises.
class HeadlessSignal : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessSignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT));

// A signal ends a headless run as it ends one in the terminal: the trace's halt line gives the
// reason, the status is 75, and the outputs are complete.
TEST_P(HeadlessSignal, HaltsTheRunWithItsOutputsComplete) {
    const int signal = GetParam();
    RunOptions options = headless_options();
    // A limit far beyond the expected end: if the signal were missed, the run would still stop,
    // but with another reason and a much later time.
    options.machine.max_ticks = 1000;
    const auto run = run_headless_with("", program_of([signal](guest::ProgramContext& context) {
                                           write_text(context.cpu(), "busy");
                                           ::raise(signal);
                                           // The program goes on asking for the time without ever
                                           // ending, so the run can stop only from outside it.
                                           for (;;) {
                                               ticks_now(context.cpu());
                                           }
                                           // Never reached, but it gives the lambda the return
                                           // type that a program needs.
                                           return std::uint8_t(0);
                                       }),
                                       options);
    EXPECT_EQ(run.outcome.exit_status, exit_status::run_stopped);
    EXPECT_EQ(run.outcome.stop_reason, "signal");
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.back()["type"], "halt");
    EXPECT_EQ(run.trace.back()["reason"], "signal");
    EXPECT_LT(run.trace.back()["t"].get<double>(), 10.0) << "taken at once, not at the watchdog";
}

// A signal while a program writes a file it created over an old one waits until the file is
// closed, so that the file is never left cut short.
TEST(HeadlessSignals, ASignalWaitsWhileAFileIsBeingReplaced) {
    const wenk_test::TempFolder c;
    std::ofstream(c / "DATA.TXT") << "old contents";
    // The host folder becomes drive C:, so that the file can be checked from the host after the
    // run.
    RunOptions options = headless_options();
    options.machine.max_ticks = 1000;
    pc::DriveSpec drive;
    drive.letter = 'C';
    drive.host_folder = c.path();
    options.machine.drives.push_back(drive);
    bool closed = false;
    const auto run = run_headless_with(
        "", program_of([&](guest::ProgramContext& context) {
            guest::Dos dos(context.cpu());
            // 50h paragraphs are 500h bytes past the prefix. The name starts at offset 0 and the
            // data at 40h, so the 12 bytes of the name do not touch the data.
            const guest::FarPtr name{std::uint16_t(context.psp_segment() + 0x50), 0};
            const guest::FarPtr data{name.segment, 0x40};
            // The 12 bytes are the 11 characters of the path and the closing zero, which DOS needs
            // to find its end.
            context.cpu().write_block(
                name, std::span(reinterpret_cast<const std::uint8_t*>("C:\\DATA.TXT"), 12));
            context.cpu().write_block(
                data, std::span(reinterpret_cast<const std::uint8_t*>("new contents"), 12));
            // Creating empties the old file, so from here until the close a stop would leave it
            // short.
            const auto handle = dos.create(name).value;
            // Writes the first 4 of the 12 bytes, so the signal comes with the file partly
            // written.
            dos.write(handle, data, 4);
            ::raise(SIGTERM);
            // Twenty ticks pass with the signal already raised and the file open, so a run that
            // did not wait would stop in this loop.
            const std::uint32_t start = ticks_now(context.cpu());
            while (ticks_now(context.cpu()) < start + 20) {
            }
            // The remaining 8 bytes, from 4 past the start of the data, complete the text.
            dos.write(handle, guest::FarPtr{data.segment, std::uint16_t(data.offset + 4)}, 8);
            dos.close(handle);
            // Stays false if the run is stopped before the close has returned.
            closed = true;
            // With the file closed the signal may take effect; the program never ends by itself,
            // so the stop must come from there.
            for (;;) {
                ticks_now(context.cpu());
            }
            return std::uint8_t(0);
        }),
        options);
    EXPECT_TRUE(closed);
    EXPECT_EQ(run.outcome.stop_reason, "signal");
    std::ifstream file(c / "DATA.TXT");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "new contents");
}

TEST(ScriptDevices, TheMouseMovesBeforeTheKeyThatFollowsIt) {
    std::pair<int, int> position;
    run_headless_with("<mouse:80,40>x", program_of([&](guest::ProgramContext& context) {
                          pc::Registers registers;
                          // Done before the key is read, because a reset puts the pointer back to
                          // its starting position and would undo the scripted move.
                          context.cpu().interrupt(0x33, registers); // reset the driver
                          read_key(context.cpu());
                          // Cleared so that the position cannot be left over from the reset call.
                          registers = {};
                          registers.ax = 0x0003; // position and buttons
                          context.cpu().interrupt(0x33, registers);
                          position = {registers.cx, registers.dx};
                          return std::uint8_t(0);
                      }));
    EXPECT_EQ(position, std::pair(80, 40));
}

TEST(ScriptDevices, ADiskGoesIntoDriveABeforeTheKeyThatFollowsIt) {
    const wenk_test::TempFolder disk_one;
    // write returns the path of the new file, and its parent is the folder that the script inserts
    // as a disk.
    const std::filesystem::path disk = disk_one.write("DISK1.TXT", "one").parent_path();
    std::string found;
    run_headless_with(
        "<disk:" + disk.string() + ">x", program_of([&](guest::ProgramContext& context) {
            pc::Cpu& cpu = pc::machine_cpu(context.cpu());
            // The pattern in the prefix's unused first FCB; the DTA is at 80h.
            constexpr std::uint16_t pattern_offset = 0x5C;
            // Find first leaves the name it found 1Eh bytes into the DTA, so here it is at 9Eh in
            // the prefix.
            constexpr std::uint16_t found_name_offset = 0x80 + 0x1E;
            const std::string pattern = "A:\\*.*";
            pc::machine_cpu(context.cpu())
                .memory()
                .write_asciiz({context.psp_segment(), pattern_offset}, pattern);
            // The disk goes in before this key arrives, so the search must come after the key has
            // been read.
            read_key(cpu);
            pc::Registers registers;
            registers.set_ah(0x4E); // find first
            registers.ds = context.psp_segment();
            registers.dx = pattern_offset;
            cpu.interrupt(0x21, registers);
            // With carry set nothing was found and the DTA holds no name; the text then stays
            // empty and the check below fails.
            if (!registers.carry()) {
                found = cpu.memory().read_asciiz({context.psp_segment(), found_name_offset});
            }
            return std::uint8_t(0);
        }));
    EXPECT_EQ(found, "DISK1.TXT");
}

} // namespace
} // namespace frontend::testing
