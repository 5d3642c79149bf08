// Function 4B01h, load without running, as a debugger calls it: the program loaded as 4B00h
// loads it, its start handed back in the parameter block and its prefix the current one.
#include "x86_machine.hpp"

namespace {

using namespace x86_test;

using LoadOnly = X86Test;

constexpr std::uint16_t tail_offset = 0x0300;
constexpr std::uint16_t block_offset = 0x0400;

// 4B01h of C:\`name` from a program of ours with the tail " XY".
Calls::Answer load_only(Calls& calls, const std::string& name) {
    calls.put(0, "C:\\" + name);
    auto& memory = calls.cpu().memory();
    memory.write_block(calls.at(tail_offset),
                       std::to_array<std::uint8_t>({3, ' ', 'X', 'Y', '\r'}));
    memory.fill(calls.at(block_offset), 0, 0x16);
    memory.write_far(calls.at(block_offset).plus(2), calls.at(tail_offset));
    pc::Registers registers;
    registers.ax = 0x4B01;
    registers.ds = registers.es = calls.data_segment();
    registers.dx = 0;
    registers.bx = block_offset;
    const pc::Registers answer = calls.dos(registers);
    return {answer.ax, answer.carry()};
}

std::uint16_t current_psp(Calls& calls) {
    return calls.dos(0x62).bx;
}

// An .EXE of one relocation: a word at module offset 1 that gets the load segment, SS:SP
// 0001:0100 and CS:IP 0000:0000 from the load segment.
constexpr const char* relocated_child = R"(
    db 'MZ'
    dw 40, 1, 1, 2, 20h, 20h, 1, 100h, 0, 0, 0, 1Ch, 0
    dw 1, 0
    times 32 - ($ - $$) db 0
    mov ax, 0
    mov ax, 4C05h
    int 21h
)";

TEST_F(LoadOnly, LoadsRelocatedWithItsPrefixCurrentAndItsStartInTheBlock) {
    assemble("CHILD.EXE", relocated_child);
    dos_test::run(machine(), [&](Calls& calls) {
        calls.shrink_to(0x1000);
        const std::uint16_t parent = current_psp(calls);
        const auto answer = load_only(calls, "CHILD.EXE");
        ASSERT_FALSE(answer.failed) << "error " << answer.ax;
        const auto& memory = calls.cpu().memory();
        const pc::FarPtr block = calls.at(block_offset);
        const std::uint16_t child = current_psp(calls);
        EXPECT_NE(child, parent);
        const auto load_segment = std::uint16_t(child + 0x10);
        EXPECT_EQ(memory.read16(block.plus(0x0E)), 0x0100);                          // SP
        EXPECT_EQ(memory.read16(block.plus(0x10)), std::uint16_t(load_segment + 1)); // SS
        EXPECT_EQ(memory.read16(block.plus(0x12)), 0x0000);                          // IP
        EXPECT_EQ(memory.read16(block.plus(0x14)), load_segment);                    // CS
        EXPECT_EQ(memory.read8(pc::FarPtr{load_segment, 0}), 0xB8); // mov ax, imm16
        EXPECT_EQ(memory.read16(pc::FarPtr{load_segment, 1}), load_segment);
        EXPECT_EQ(memory.read16(pc::FarPtr{child, 0x16}), parent); // the parent's prefix
        EXPECT_EQ(memory.read16(pc::FarPtr{child, 0}), 0x20CD);    // INT 20h
        EXPECT_EQ(memory.read8(pc::FarPtr{child, 0x80}), 3);
        EXPECT_EQ(memory.read8(pc::FarPtr{child, 0x82}), 'X');
        EXPECT_NE(memory.read16(pc::FarPtr{child, 0x2C}), 0); // an environment of its own
        // The block is cut to the module and the header's maximum.
        EXPECT_EQ(memory.read16(pc::FarPtr{child, 0x02}), std::uint16_t(child + 0x10 + 1 + 0x20));
        pc::Registers back;
        back.set_ah(0x50);
        back.bx = parent;
        calls.dos(back);
    });
}

TEST_F(LoadOnly, AComStartsAtItsPrefixWithTheStackAtTheSegmentsTop) {
    assemble("CHILD.COM", "org 100h\n mov ax, 4C00h\n int 21h\n");
    dos_test::run(machine(), [&](Calls& calls) {
        calls.shrink_to(0x1000);
        const std::uint16_t parent = current_psp(calls);
        ASSERT_FALSE(load_only(calls, "CHILD.COM").failed);
        const auto& memory = calls.cpu().memory();
        const pc::FarPtr block = calls.at(block_offset);
        const std::uint16_t child = current_psp(calls);
        EXPECT_EQ(memory.read_far(block.plus(0x0E)), (pc::FarPtr{child, 0xFFFE}));
        EXPECT_EQ(memory.read_far(block.plus(0x12)), (pc::FarPtr{child, 0x0100}));
        EXPECT_EQ(memory.read16(pc::FarPtr{child, 0xFFFE}), 0); // a RET goes to INT 20h
        EXPECT_EQ(memory.read8(pc::FarPtr{child, 0x0100}), 0xB8);
        pc::Registers back;
        back.set_ah(0x50);
        back.bx = parent;
        calls.dos(back);
    });
}

TEST_F(LoadOnly, AFileThatCannotBeLoadedLeavesTheCallersPrefixCurrent) {
    struct Case {
        const char* name;
        const char* source; // none: no such file
        std::uint16_t error;
    };
    const Case cases[] = {
        {"NONE.COM", nullptr, 0x02},
        // A header of 40h paragraphs in a file of 28 bytes.
        {"SHORT.EXE", "db 'MZ'\n dw 0, 1, 0, 40h, 0, 0, 0, 0, 0, 0, 0, 1Ch, 0\n", 0x0B},
        {"HUGE.EXE",
         "db 'MZ'\n dw 40, 1, 0, 2, 0FFFFh, 0FFFFh, 0, 100h, 0, 0, 0, 1Ch, 0\n"
         " times 32 - ($ - $$) db 0\n mov ax, 4C00h\n int 21h\n",
         0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.source != nullptr) {
            assemble(c.name, c.source);
        }
        dos_test::run(machine(), [&](Calls& calls) {
            calls.shrink_to(0x1000);
            const std::uint16_t parent = current_psp(calls);
            const std::uint16_t largest = calls.largest_free_block();
            const auto answer = load_only(calls, c.name);
            EXPECT_TRUE(answer.failed);
            EXPECT_EQ(answer.ax, c.error);
            EXPECT_EQ(current_psp(calls), parent);
            EXPECT_EQ(calls.largest_free_block(), largest); // nothing kept
        });
    }
}

} // namespace

TEST_F(LoadOnly, TheCallerRunsTheLoadedProgramWhichEndsBackAfterTheLoad) {
    // Exit code: 10h more than the child's (5) when the caller came back after its 4B01h with its
    // stack and its prefix current again; 1 otherwise (5 if the child's end ended the caller).
    assemble("CHILD.COM", "org 100h\n mov ax, 4C05h\n int 21h\n");
    assemble("DEBUGGER.COM", R"(
        org 100h
        mov bx, 1000h
        mov ah, 4Ah
        int 21h
        mov [block + 4], cs         ; the tail and FCBs: the caller's own
        mov [block + 8], cs
        mov [block + 12], cs
        mov [stack], sp
        mov dx, name
        mov bx, block
        mov ax, 4B01h
        int 21h
        push cs                     ; back here twice: loaded, and when the child ends
        pop ds
        jc .failed
        cmp byte [ran], 0
        jne .ended
        mov byte [ran], 1
        cli
        mov ss, [block + 10h]
        mov sp, [block + 0Eh]
        sti
        jmp far [block + 12h]
    .ended:
        cmp sp, [stack]
        jne .failed
        mov ah, 62h
        int 21h
        mov ax, cs
        cmp bx, ax
        jne .failed
        mov ah, 4Dh
        int 21h
        add al, 10h
        mov ah, 4Ch
        int 21h
    .failed:
        mov ax, 4C01h
        int 21h
    name: db 'CHILD.COM', 0
    ran: db 0
    stack: dw 0
    block: dw 0, 80h, 0, 5Ch, 0, 6Ch, 0
        dw 0, 0, 0, 0
    )");
    const Outcome outcome = exec("DEBUGGER.COM");
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exit_code, 0x15);
}
