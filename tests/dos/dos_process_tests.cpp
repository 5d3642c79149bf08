// Programs: the prefix, the environment, load and execute, exit codes, memory, handles, Ctrl-C.
#include "dos_test_support.hpp"
#include "pc/dos/config_sys.hpp"
#include "pc/dos/environment.hpp"

namespace {

using namespace dos_test;

// Lists the variables of the program whose prefix is at `psp`, in their order in memory, then its
// path as a last item starting "path: ". One comparison of the list then covers both. The prefix
// holds the segment of the environment at 2Ch.
std::vector<std::string> environment_of(const pc::Memory& memory, std::uint16_t psp) {
    const std::uint16_t segment = memory.read16({psp, 0x2C});
    const auto strings = pc::dos::read_environment_strings(memory, segment);
    std::vector<std::string> variables;
    // A view into `strings`, cut down from the front as variables are taken. Each one is copied,
    // so the result does not depend on the text read here.
    std::string_view rest = *strings;
    // The text keeps its closing zero, so one byte is left when all is read. "A=1", 0, "B=2", 0, 0
    // is 9 bytes: 4 go with each variable, 1 remains and the loop stops.
    while (rest.size() > 1) {
        variables.emplace_back(rest.substr(0, rest.find('\0')));
        rest.remove_prefix(variables.back().size() + 1);
    }
    // After the strings: 0001h and the program's path.
    const auto after = std::uint16_t(strings->size());
    EXPECT_EQ(memory.read16({segment, after}), 1);
    // The path starts right after the 2-byte count.
    variables.push_back("path: " + memory.read_asciiz({segment, std::uint16_t(after + 2)}));
    return variables;
}

// Notes when programs start and end as lines of text, in the order they happen, so a test can
// compare the nesting of parent and child as one list.
class Recorder : public pc::MachineObserver {
  public:
    void program_started(std::string_view path, std::string_view tail) override {
        events.push_back("start " + std::string(path) + " [" + std::string(tail) + "]");
    }
    // `to_string` takes the code as a number, so 7 becomes "7" and not the character 07h.
    void program_ended(std::uint8_t code) override {
        events.push_back("end " + std::to_string(code));
    }
    void dos_call(const pc::DosCall& call) override { calls.push_back(call); }
    bool wants_dos_calls() const override { return true; }
    std::vector<std::string> events;
    std::vector<pc::DosCall> calls;
};

// Adds a program loader that never runs the bytes of the file: it records the request and starts a
// C++ function in its place. Tests call `load_with` before a program uses exec.
class DosPrograms : public DosTest {
  protected:
    // A loader that runs `child` for every file, after noting what DOS asked for.
    void load_with(LambdaProgram::Body child) {
        // Holds its own copy of `child`, since it is called long after `load_with` has returned,
        // once for each file DOS asks it to load.
        machine().dos().set_program_loader([this, child](const pc::LoadRequest& request) {
            requests.push_back({request.dos_path, request.host_path,
                                std::string(request.image.begin(), request.image.end())});
            // No program for an empty image, which lets a test see the error for a file that
            // cannot be run. The request is recorded even then.
            return request.image.empty() ? nullptr : program(child);
        });
    }
    // What DOS handed to the loader. `host_path` is empty when no host file lies behind the DOS
    // name, as with the virtual COMMAND.COM.
    struct Request {
        std::string dos_path;
        std::optional<fs::path> host_path;
        std::string image;
    };
    std::vector<Request> requests;
};

// The checks have to be made inside the running program, while its memory is still its own. The
// first run only shows that a prefix exists, and `psp` is set again in the second.
TEST_F(DosPrograms, ThePrefixDescribesTheProgramAsDosLaysItOut) {
    std::uint16_t psp = 0;
    run([&](Calls& calls) { psp = calls.context().psp_segment(); });
    // Inspect it from a fresh run, while the program is still there.
    auto& memory = machine().memory();
    machine().run(program([&](guest::ProgramContext& context) {
                      psp = context.psp_segment();
                      // CDh 20h is the instruction INT 20h, so a program that jumps or returns to
                      // offset 0 of its prefix ends.
                      EXPECT_EQ(memory.read8({psp, 0}), 0xCD);
                      EXPECT_EQ(memory.read8({psp, 1}), 0x20);
                      const std::uint16_t top = memory.read16({psp, 2});
                      // The control block is the paragraph before the prefix, with its size in
                      // paragraphs at offset 3. A prefix at 1000h with a size of 9000h must
                      // therefore name A000h as its top.
                      EXPECT_EQ(top, psp + memory.read16({std::uint16_t(psp - 1), 3}));
                      EXPECT_EQ(context.command_tail(), " D");
                      // The tail is stored as a length, here 2, the characters from 81h on and a
                      // closing 0Dh that the length does not count.
                      EXPECT_EQ(memory.read8({psp, 0x80}), 2);
                      EXPECT_EQ(memory.read8({psp, 0x83}), 0x0D);
                      // Handles 0, 1 and 2 share entry 1 of the system file table, the console.
                      // Handle 3 has entry 0, handle 4 entry 2, and FFh marks an unused handle.
                      const std::uint8_t handles[] = {1, 1, 1, 0, 2, 0xFF, 0xFF};
                      for (std::uint16_t i = 0; i < std::size(handles); ++i) {
                          EXPECT_EQ(memory.read8({psp, std::uint16_t(0x18 + i)}), handles[i]);
                      }
                      EXPECT_EQ(memory.read16({psp, 0x32}), 20);
                      // The pointer leads back into the prefix itself, to the 20 entries at 18h. A
                      // program changes it to use a larger table.
                      EXPECT_EQ(memory.read_far({psp, 0x34}), (pc::FarPtr{psp, 0x18}));
                      // The prefix keeps the vectors of INT 23h (Ctrl-C) and INT 24h (critical
                      // error). Each vector takes 4 bytes from address 0 on.
                      EXPECT_EQ(memory.read_far({psp, 0x0E}), memory.read_far({0, 0x23 * 4}));
                      EXPECT_EQ(memory.read_far({psp, 0x12}), memory.read_far({0, 0x24 * 4}));
                      // The parent is the resident command interpreter, its own parent.
                      const std::uint16_t parent = memory.read16({psp, 0x16});
                      EXPECT_EQ(memory.read16({parent, 0x16}), parent);
                      // The memory control block names its owner.
                      EXPECT_EQ(memory.read16({std::uint16_t(psp - 1), 1}), psp);
                      // The control block also has the program's name at offset 8, at most 8
                      // characters, without folder or extension.
                      EXPECT_EQ(memory.read_asciiz({std::uint16_t(psp - 1), 8}, 8), "SETUP");
                      EXPECT_EQ(environment_of(memory, psp),
                                (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\",
                                                          "PROMPT=$P$G", "path: A:\\SETUP.EXE"}));
                      return std::uint8_t(0);
                  }),
                  "A:\\SETUP.EXE", " D");
}

// Names are matched without regard to case: "path" changes the PATH that is there, in its place,
// and "prompt" removes PROMPT. WENK is new and comes last.
TEST_F(DosPrograms, TheEnvironmentIsTheDefaultOneChangedAsDescribed) {
    config.environment = {{"path", "C:\\DOS;C:\\"}, {"WENK", "C:\\WENK"}};
    config.unset_environment = {"prompt", "COMSPEC"};
    std::vector<std::string> environment;
    run([&](Calls& calls) {
        environment =
            environment_of(pc::machine_cpu(calls.cpu()).memory(), calls.context().psp_segment());
    });
    EXPECT_EQ(environment, (std::vector<std::string>{"PATH=C:\\DOS;C:\\", "WENK=C:\\WENK",
                                                     "path: C:\\TEST.EXE"}));
}

// The parent opens one file twice, and only the handle without the no-inherit bit may work in the
// child. Prefix, environment, tail, exit code and observer events are all checked from the same
// exec.
TEST_F(DosPrograms, AChildGetsItsParentsEnvironmentItsTailAndTheHandlesItMayInherit) {
    c.write("WENK/CHILD.EXE", "MZ child");
    c.write("SHARED.TXT", "0123456789");
    Recorder recorder;
    machine().events().subscribe(recorder);
    std::vector<std::string> child_environment;
    std::string child_tail;
    std::string child_read;
    std::uint16_t child_parent = 0;
    std::uint16_t not_inherited_error = 0;
    std::uint16_t inherited = 0;
    std::uint16_t private_handle = 0;
    // Captures by reference, because the two handle numbers get their values only when the parent
    // runs, after this body was handed over.
    load_with([&](guest::ProgramContext& context) {
        Calls calls(context);
        child_environment =
            environment_of(pc::machine_cpu(calls.cpu()).memory(), context.psp_segment());
        child_tail = context.command_tail();
        child_parent = pc::machine_cpu(calls.cpu()).memory().read16({context.psp_segment(), 0x16});
        calls.read(inherited, 3, &child_read);
        // The number is the same as in the parent, but the child's table has no file there, so the
        // read gives 06h.
        not_inherited_error = calls.read(private_handle, 1).ax;
        return std::uint8_t(7);
    });
    std::uint16_t parent_psp = 0;
    std::uint32_t position_after = 0;
    std::uint16_t status = 0;
    run([&](Calls& calls) {
        parent_psp = calls.context().psp_segment();
        // Mode 80h on the next line is the no-inherit bit with access 0, reading. Otherwise the
        // two opens are alike.
        inherited = calls.open("SHARED.TXT", 0x00).ax;
        private_handle = calls.open("SHARED.TXT", 0x80).ax; // not to be inherited
        // Starts the child at offset 2: it reads "234", and the parent then finds the pointer at
        // 5.
        calls.seek(inherited, 2, 0);
        // A program owns all memory when it starts, so it has to give some back before exec can
        // find room for the child.
        calls.shrink_to(0x1800);
        EXPECT_FALSE(calls.exec("\\wenk\\child.exe", "/C DIR").failed);
        position_after = calls.seek(inherited, 0, 1);
        // Function 4Dh gives the child's exit code in AL and the way it ended in AH: 0007h is code
        // 7 and a normal end.
        status = calls.dos(0x4D).ax;
    });
    ASSERT_EQ(requests.size(), 1u);
    // The path given was relative to the drive and in lower case; the loader gets it whole, with
    // its drive and in capitals.
    EXPECT_EQ(requests[0].dos_path, "C:\\WENK\\CHILD.EXE");
    EXPECT_EQ(requests[0].host_path, fs::canonical(c / "WENK" / "CHILD.EXE"));
    EXPECT_EQ(requests[0].image, "MZ child");
    EXPECT_EQ(child_tail, "/C DIR");
    EXPECT_EQ(child_parent, parent_psp);
    EXPECT_EQ(child_environment.back(), "path: C:\\WENK\\CHILD.EXE");
    EXPECT_EQ(child_environment.front(), "COMSPEC=C:\\COMMAND.COM");
    EXPECT_EQ(child_read, "234");
    EXPECT_EQ(position_after, 5u); // one file pointer for parent and child
    EXPECT_EQ(not_inherited_error, 0x06);
    EXPECT_EQ(status, 0x0007);
    // The child's start and end lie between those of the parent, and the last line is the parent's
    // own exit code.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"start C:\\TEST.EXE []",
                                        "start C:\\WENK\\CHILD.EXE [/C DIR]", "end 7", "end 0"}));
}

TEST_F(DosPrograms, AParameterBlockMayNameAnEnvironmentForTheChild) {
    c.write("CHILD.EXE", "MZ");
    std::vector<std::string> child_environment;
    load_with([&](guest::ProgramContext& context) {
        child_environment =
            environment_of(pc::machine_cpu(context.cpu()).memory(), context.psp_segment());
        return std::uint8_t(0);
    });
    std::uint16_t unterminated_error = 0;
    run([&](Calls& calls) {
        calls.shrink_to(0x1800);
        auto& memory = pc::machine_cpu(calls.cpu()).memory();
        const auto segment = std::uint16_t(calls.data_segment() + 0x700);
        // The length is given because the text contains zero bytes. 18 characters are written out,
        // and the 19th is the zero that ends the literal.
        const std::string block("WENK=1\0ONLY=THIS\0\0", 19);
        for (std::uint16_t i = 0; i < block.size(); ++i) {
            memory.write8({segment, i}, std::uint8_t(block[i]));
        }
        // The child must see just these two variables, with none of its parent's, followed by its
        // own path, which DOS adds.
        EXPECT_FALSE(calls.exec("CHILD.EXE", "", segment).failed);
        // An environment with no end within 32 KiB is refused.
        memory.fill({segment, 0}, 'x', 0x8000);
        // All 8000h bytes are now 'x', so the search for the end fails and exec gives 0Ah, invalid
        // environment. The child does not run again, so `child_environment` keeps the first
        // result.
        unterminated_error = calls.exec("CHILD.EXE", "", segment).ax;
    });
    EXPECT_EQ(child_environment,
              (std::vector<std::string>{"WENK=1", "ONLY=THIS", "path: C:\\CHILD.EXE"}));
    EXPECT_EQ(unterminated_error, 0x0A);
}

// Exec takes the name exactly as given, and the errors tell a missing file (02h) from a missing
// folder or drive (03h). 0Bh, invalid format, is what comes of a loader that returns no program.
TEST_F(DosPrograms, ExecFindsTheFileAsNamedAndReportsWhatIsMissing) {
    c.write("CHILD.EXE", "MZ");
    c.write("EMPTY.EXE", "");
    TempFolder d;
    // D: is a real drive with an empty folder, so only the file is missing there. With no floppy
    // drives, A: does not exist at all.
    config.drives.push_back(fixed_drive('D', d.path()));
    config.floppy_drives = 0;
    load_with([](guest::ProgramContext&) { return std::uint8_t(0); });
    // An `error` of 0 stands for an exec that succeeds.
    struct Case {
        std::string_view path;
        std::uint16_t error;
    };
    const Case cases[] = {
        {"C:\\CHILD.EXE", 0},
        {"CHILD", 0x02},                   // no extension is added
        {"D:\\COMMAND.COM", 0x02},         // a COMSPEC on a drive without the file
        {"C:\\NOSUCH\\COMMAND.COM", 0x03}, // or in a folder that is not there
        {"A:\\COMMAND.COM", 0x03},         // or on a drive the machine does not have
        {"C:\\EMPTY.EXE", 0x0B},           // nothing the loader can run
        {"C:\\COMMAND.COM", 0},            // the command interpreter DOS shows on C:
    };
    run([&](Calls& calls) {
        calls.shrink_to(0x1800);
        for (const auto& [path, error] : cases) {
            const auto answer = calls.exec(path);
            EXPECT_EQ(answer.failed ? answer.ax : 0, error) << path;
        }
    });
    // The row for C:\COMMAND.COM comes last, so the last request is the one for the virtual file.
    // It has contents but no host path.
    EXPECT_EQ(requests.back().dos_path, "C:\\COMMAND.COM");
    EXPECT_FALSE(requests.back().host_path);
    EXPECT_EQ(requests.back().image.substr(0, 2), "\xB4\x09");
}

// Both sides of memory ownership: exec fails with 08h, not enough memory, while the parent holds
// everything, and works once it has shrunk to 1000h paragraphs.
TEST_F(DosPrograms, AProgramThatKeepsAllMemoryCannotStartAChild) {
    c.write("CHILD.EXE", "MZ");
    std::uint16_t child_largest = 0;
    load_with([&](guest::ProgramContext& context) {
        Calls calls(context);
        child_largest = calls.largest_free_block();
        return std::uint8_t(0);
    });
    run([&](Calls& calls) {
        const auto refused = calls.exec("CHILD.EXE");
        EXPECT_TRUE(refused.failed);
        EXPECT_EQ(refused.ax, 0x08);
        EXPECT_FALSE(calls.shrink_to(0x1000).failed);
        const std::uint16_t free_before = calls.largest_free_block();
        EXPECT_FALSE(calls.exec("CHILD.EXE").failed);
        // Everything the child had, its environment included, must be free again when it ends. A
        // block left behind would make the largest one smaller.
        EXPECT_EQ(calls.largest_free_block(), free_before);
    });
    EXPECT_EQ(child_largest, 0); // the child, too, got all that was free
}

// Asking for one paragraph more than the largest block fails with 08h and gives the largest size
// in BX. Programs use this to find out how much they can have.
TEST_F(DosPrograms, MemoryFunctionsWorkTheArenaAndReportTheLargestBlock) {
    run([&](Calls& calls) {
        calls.shrink_to(0x1000);
        const std::uint16_t largest = calls.largest_free_block();
        pc::Registers too_big;
        too_big.set_ah(0x48);
        too_big.bx = std::uint16_t(largest + 1);
        too_big = calls.dos(too_big);
        EXPECT_TRUE(too_big.carry());
        EXPECT_EQ(too_big.ax, 0x08);
        EXPECT_EQ(too_big.bx, largest);
        pc::Registers block;
        block.set_ah(0x48);
        block.bx = 0x100;
        block = calls.dos(block);
        ASSERT_FALSE(block.carry());
        const std::uint16_t segment = block.ax;
        // The word at offset 1 of a control block is its owner, the prefix of the program that
        // asked for it.
        EXPECT_EQ(pc::machine_cpu(calls.cpu()).memory().read16({std::uint16_t(segment - 1), 1}),
                  calls.context().psp_segment());
        // 100h paragraphs for the block and 1 for the new control block.
        EXPECT_EQ(calls.largest_free_block(), largest - 0x101);
        pc::Registers grow;
        grow.set_ah(0x4A);
        grow.es = segment;
        // FFFFh cannot be granted, so DOS answers with the most this block could grow to. That is
        // 100h of its own, 1 for the control block that would go away and `largest` - 101h behind
        // it, which makes `largest` again.
        grow.bx = 0xFFFF;
        grow = calls.dos(grow);
        EXPECT_EQ(grow.ax, 0x08);
        EXPECT_EQ(grow.bx, largest); // its own paragraphs and all the free ones after it
        pc::Registers release;
        release.set_ah(0x49);
        release.es = segment;
        EXPECT_FALSE(calls.dos(release).carry());
        EXPECT_EQ(calls.largest_free_block(), largest);
        // Only the segment that allocation returned names a block. Five paragraphs further on
        // there is no control block before it, so the answer is 09h.
        release.es = std::uint16_t(segment + 5);
        EXPECT_EQ(calls.dos(release).ax, 0x09);
        // A program that overwrites a control block finds the arena destroyed.
        pc::machine_cpu(calls.cpu())
            .memory()
            .write8({std::uint16_t(calls.context().psp_segment() + 0x1000), 0}, 'X');
        // The program kept 1000h paragraphs, so the next control block lies 1000h above its
        // prefix, and its first byte is the signature just overwritten. Even a request for one
        // paragraph then fails with 07h. AH is set again because `block` holds an earlier answer.
        block.set_ah(0x48);
        block.bx = 1;
        EXPECT_EQ(calls.dos(block).ax, 0x07);
    });
}

// The child has no handler of its own, so Ctrl-C ends it inside its read and the line after the
// call is not reached. The parent then installs a handler that returns, and its read goes on to
// the next key.
TEST_F(DosPrograms, ControlCEndsTheProgramUnlessItsHandlerReturns) {
    c.write("CHILD.EXE", "MZ");
    FakeBios bios(machine());
    std::uint8_t second_read = 0;
    bool child_went_on = false;
    load_with([&](guest::ProgramContext& context) {
        Calls calls(context);
        calls.dos(0x01);
        child_went_on = true;
        return std::uint8_t(0);
    });
    std::uint16_t status = 0;
    std::uint8_t direct = 0;
    run([&](Calls& calls) {
        // Typed before exec, so the key is already waiting when the child makes its first read.
        bios.type("\x03");
        calls.shrink_to(0x1800);
        calls.exec("CHILD.EXE");
        // AH = 1 says the program was ended by Ctrl-C; AL, the exit code, is 0.
        status = calls.dos(0x4D).ax;
        // A handler of the program's own that returns lets the call go on.
        int breaks = 0;
        const pc::FarPtr handler =
            calls.context().install_handler([&](pc::Registers&) { ++breaks; });
        pc::Registers set;
        // Function 25h puts DS:DX into the vector named in AL, here 23h, the one DOS calls on
        // Ctrl-C.
        set.set_ah(0x25);
        set.set_al(0x23);
        set.ds = handler.segment;
        set.dx = handler.offset;
        calls.dos(set);
        bios.type("\x03x");
        // The call meets 03h, runs the handler once, then starts again and returns 'x'. The caller
        // does not see the 03h.
        second_read = calls.dos(0x08).al();
        EXPECT_EQ(breaks, 1);
        // Direct console input does not look for Ctrl-C.
        bios.type("\x03");
        pc::Registers direct_input;
        direct_input.set_ah(0x06);
        // FFh in DL makes function 06h read a key, where other values are characters to print.
        direct_input.set_dl(0xFF);
        direct = calls.dos(direct_input).al();
        EXPECT_EQ(breaks, 1);
    });
    EXPECT_FALSE(child_went_on);
    EXPECT_EQ(status, 0x0100);
    EXPECT_EQ(second_read, 'x');
    EXPECT_EQ(direct, 0x03);
    // One "^C" for the child and one for the parent's handled break. Direct input adds none.
    EXPECT_EQ(bios.screen(), "^C\r\n^C\r\n");
}

// Two limits apply to open files: the entries in the program's handle table and the FILES= entries
// of the system table. The first part runs into the handle table, the second into the system's.
TEST_F(DosPrograms, ALargerHandleTableOfTheProgramsOwnGivesMoreHandlesWithinFiles) {
    c.write("CONFIG.SYS", "FILES=30\r\nBUFFERS=20\r\n");
    c.write("DATA.TXT", "x");
    EXPECT_EQ(machine().dos().settings().files, 30);
    EXPECT_EQ(machine().dos().settings().buffers, 20);
    int with_twenty = 0;
    int with_own_table = 0;
    std::uint16_t last_error = 0;
    run([&](Calls& calls) {
        // Opens the same file until DOS refuses and returns how often it worked. Nothing is
        // closed, so the second call goes on from where the first stopped. Deny none (40h) lets
        // the opens stand side by side.
        const auto open_all = [&] {
            int opened = 0;
            for (;;) {
                const auto answer = calls.open("DATA.TXT", 0x40);
                if (answer.failed) {
                    last_error = answer.ax;
                    return opened;
                }
                ++opened;
            }
        };
        with_twenty = open_all(); // 20 handles, 5 of them the standard ones
        auto& memory = pc::machine_cpu(calls.cpu()).memory();
        const std::uint16_t psp = calls.context().psp_segment();
        const pc::FarPtr own = calls.at(0x6000);
        // The 20 entries in the prefix, all used by now, are copied so that the open files stay
        // open. The other 40 are marked unused.
        for (std::uint16_t i = 0; i < 60; ++i) {
            memory.write8(own.plus(i),
                          i < 20 ? memory.read8({psp, std::uint16_t(0x18 + i)}) : 0xFF);
        }
        memory.write16({psp, 0x32}, 60);
        memory.write_far({psp, 0x34}, own);
        with_own_table = open_all(); // now the system file table runs out
    });
    EXPECT_EQ(with_twenty, 15);
    // 12 more: the 30 entries less 3 for the devices and 15 from the first round. 40 handles were
    // free, so the table of the program's own was not what stopped it.
    EXPECT_EQ(with_own_table, 30 - 3 - 15); // AUX, CON and PRN hold three entries
    // 04h is "too many open files". Each call of `open_all` sets this, so the value here is from
    // the second.
    EXPECT_EQ(last_error, 0x04);
}

TEST_F(DosPrograms, SetHandleCountMovesTheTableIntoMemoryOfTheProgram) {
    run([&](Calls& calls) {
        const std::uint16_t psp = calls.context().psp_segment();
        auto& memory = pc::machine_cpu(calls.cpu()).memory();
        pc::Registers count;
        count.set_ah(0x67);
        count.bx = 40;
        // The same request is made again after the shrink, which shows that only the lack of
        // memory made it fail.
        EXPECT_TRUE(calls.dos(count).carry()); // all memory is the program's: none for a table
        calls.shrink_to(0x1000);
        EXPECT_FALSE(calls.dos(count).carry());
        EXPECT_EQ(memory.read16({psp, 0x32}), 40);
        const pc::FarPtr table = memory.read_far({psp, 0x34});
        // 40 entries do not fit in the prefix, so the pointer must lead to another segment, with
        // the old entries copied and the new ones, up to the last at 39, unused.
        EXPECT_NE(table.segment, psp);
        EXPECT_EQ(memory.read8(table.plus(1)), 1); // the standard handles came along
        EXPECT_EQ(memory.read8(table.plus(39)), 0xFF);
        count.bx = 10;
        EXPECT_FALSE(calls.dos(count).carry()); // 20 or fewer: nothing to do
    });
}

// Checks the parser alone, with no machine, so this is a plain TEST. Without a usable line the
// values are 8 files and 15 buffers.
TEST(DosConfigSys, FilesAndBuffersAreTakenAsDosReadsThem) {
    struct Case {
        std::string_view text;
        std::uint16_t files;
        std::uint16_t buffers;
    };
    // Spaces may stand before the keyword and around the equals sign, or in its place. Of "25,8"
    // only the first number counts, and the later of two FILES lines wins. 1Ah ends the text. It
    // stands in a literal of its own because the F after it would otherwise be read as another hex
    // digit.
    const Case cases[] = {
        {"", 8, 15},
        {"FILES=99\r\nBUFFERS=12\r\n", 99, 12},
        {"  files = 40\nbuffers 25,8", 40, 25},
        {"FILES=20\r\nDEVICE=C:\\DOS\\ANSI.SYS\r\nFILES=60", 60, 15},
        {"FILES=300\r\nBUFFERS=0", 8, 15}, // out of range: ignored
        {"FILES\r\nFILESHIGH=50", 8, 15},  // no number; another keyword
        {"\x1A"
         "FILES=50",
         8, 15}, // after the end of the file
    };
    for (const auto& [text, files, buffers] : cases) {
        const auto settings = pc::dos::read_config_sys(text);
        EXPECT_EQ(settings.files, files) << text;
        EXPECT_EQ(settings.buffers, buffers) << text;
    }
}

} // namespace
