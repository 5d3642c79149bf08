// Programs from files run as x86 code: loading .COM and .EXE images, ending through DOS, faults,
// and calls between x86 code and ours in both directions.
#include "pc/core/machine_events.hpp"
#include "pc/input/mouse_driver.hpp"
#include "pc/x86/core.hpp"
#include "x86_machine.hpp"

namespace {

using namespace x86_test;

class ErrorLines : public pc::MachineObserver {
  public:
    void error_output(std::string_view text) override { text_ += text; }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

using X86Programs = X86Test;

TEST_F(X86Programs, AComPrintsThroughDosAndEndsWithItsExitCode) {
    assemble("HELLO.COM", R"(
        org 100h
        mov dx, text
        mov ah, 09h
        int 21h
        mov ax, 4C07h
        int 21h
    text: db 'hello from x86$'
    )");
    const Outcome outcome = exec("HELLO.COM");
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exit_code, 7);
    EXPECT_EQ(outcome.type, 0);
    EXPECT_NE(screen().find("hello from x86"), std::string::npos);
}

TEST_F(X86Programs, AComSeesItsPrefixTailAndStackAsDosLaysThemOut) {
    // Exit code: 1 per check passed; a RET at the end goes to PSP:0000, INT 20h, exit 0 then.
    assemble("PREFIX.COM", R"(
        org 100h
        xor bx, bx
        mov ax, cs
        mov cx, ds
        cmp ax, cx
        jne .a
        inc bx
    .a: cmp word [0], 20CDh        ; INT 20h at PSP:0000
        jne .b
        inc bx
    .b: cmp byte [80h], 4          ; " ABC"
        jne .c
        cmp byte [82h], 'A'
        jne .c
        inc bx
    .c: cmp sp, 0FFFEh
        jne .d
        cmp word [0FFFEh], 0
        jne .d
        inc bx
    .d: mov al, bl
        mov ah, 4Ch
        int 21h
    )");
    EXPECT_EQ(exec("PREFIX.COM", "ABC").exit_code, 4);
    assemble("RETURN.COM", "org 100h\n ret\n");
    const Outcome returned = exec("RETURN.COM");
    EXPECT_TRUE(returned.started);
    EXPECT_EQ(returned.exit_code, 0);
}

// An .EXE written out by hand: a header of two paragraphs with one relocation, a load module
// whose code reads a word through a relocated segment, and bytes after the module that must not
// be loaded.
constexpr const char* relocated_exe = R"(
    header:
        db 'MZ'
        dw (module_end - header) % 512       ; bytes in the last page
        dw (module_end - header + 511) / 512 ; pages
        dw 1                                 ; relocations
        dw 2                                 ; header paragraphs
        dw 10h                               ; minimum allocation
        dw 20h                               ; maximum allocation
        dw 1                                 ; SS, from the load segment
        dw 100h                              ; SP
        dw 0                                 ; checksum
        dw start - module                    ; IP
        dw 0                                 ; CS
        dw relocation_table - header
        dw 0
    relocation_table:
        dw fixup - module + 1, 0
        times 32 - ($ - header) db 0
    module:
    start:
        mov ax, 0                            ; relocated: the load segment
    fixup equ start
        mov es, ax
        mov bl, [es:data - module]
        mov ax, ss
        sub ax, word [es:data - module + 1] ; SS - load segment - 1 = 0
        add bl, al
        mov ax, sp
        cmp ax, 100h
        je .stack
        mov bl, 0EEh
    .stack:
        mov ax, 4C00h
        or al, bl
        int 21h
    data: db 42
        dw 0
    module_end:
        db 'not loaded'
)";

TEST_F(X86Programs, AnExeLoadsItsModuleRelocatedWithTheStackItsHeaderGives) {
    // The program stores its load segment + 1 where it then checks SS against it.
    std::string source = relocated_exe;
    source.replace(source.find("        mov ax, ss"), 0,
                   "        mov cx, es\n        inc cx\n        mov [es:data - module + 1], cx\n");
    assemble("RELOC.EXE", source);
    const Outcome outcome = exec("RELOC.EXE");
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exit_code, 42);
}

TEST_F(X86Programs, AProgramOfOursStandsBehindItsNameWhateverTheFileHolds) {
    assemble("TOOL.EXE", "org 100h\n mov ax, 4C05h\n int 21h\n");
    named_programs.push_back(
        {"TOOL.EXE",
         [] { return program([](guest::ProgramContext&) { return std::uint8_t(9); }); }});
    EXPECT_EQ(exec("TOOL.EXE").exit_code, 9);
}

TEST_F(X86Programs, AProgramFileIsAnExeByItsSignatureWhateverItsName) {
    assemble("RENAMED.COM", R"(
        db 'MZ'
        dw 40, 1, 0, 2, 0, 0FFFFh, 0, 100h, 0, 0, 0, 0, 0, 0
        times 32 - ($ - $$) db 0
        mov ax, 4C05h
        int 21h
    )");
    EXPECT_EQ(exec("RENAMED.COM").exit_code, 5);
}

TEST_F(X86Programs, DosRefusesAnExeWhereDosDoes) {
    struct Case {
        const char* name;
        const char* header;
        std::uint16_t error;
    };
    const Case cases[] = {
        // A header of 40h paragraphs in a file of 28 bytes: invalid format.
        {"SHORT.EXE", "db 'MZ'\n dw 0, 1, 0, 40h, 0, 0, 0, 0, 0, 0, 0, 1Ch, 0\n", 0x0B},
        // A minimum allocation of FFFFh paragraphs: not enough memory.
        {"HUGE.EXE",
         "db 'MZ'\n dw 40, 1, 0, 2, 0FFFFh, 0FFFFh, 0, 100h, 0, 0, 0, 1Ch, 0\n"
         " times 32 - ($ - $$) db 0\n mov ax, 4C00h\n int 21h\n",
         0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        assemble(c.name, c.header);
        const Outcome outcome = exec(c.name);
        EXPECT_FALSE(outcome.started);
        EXPECT_EQ(outcome.error, c.error);
    }
}

TEST_F(X86Programs, AFaultWithoutAHandlerOfTheProgramsEndsItWithALineOnStandardError) {
    struct Case {
        const char* name;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"BADOP.COM", "org 100h\n nop\n ud2\n", "BADOP.COM stopped: invalid opcode 0F 0B at "},
        {"DIVIDE.COM", "org 100h\n xor bx, bx\n div bx\n",
         "DIVIDE.COM stopped: divide overflow at "},
        {"NOWHERE.COM", "org 100h\n jmp 0:0\n",
         "NOWHERE.COM stopped: jump into nowhere at 0000:0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        assemble(c.name, c.code);
        ErrorLines errors;
        machine().events().subscribe(errors);
        const Outcome outcome = exec(c.name);
        machine().events().unsubscribe(errors);
        EXPECT_TRUE(outcome.started);
        EXPECT_EQ(outcome.exit_code, 1);
        EXPECT_NE(errors.text().find(c.message), std::string::npos) << errors.text();
    }
}

TEST_F(X86Programs, AFaultGoesToTheProgramsOwnHandlerAtTheFaultingInstruction) {
    // The handler skips the two-byte DIV and UD2 by moving the return address on.
    assemble("HANDLED.COM", R"(
        org 100h
        mov ax, 2500h
        mov dx, skip
        int 21h
        mov ax, 2506h
        int 21h
        xor bx, bx
        xor cx, cx
        div bx
        ud2
        mov al, cl
        mov ah, 4Ch
        int 21h
    skip:
        inc cx
        push bp
        mov bp, sp
        add word [bp+2], 2
        pop bp
        iret
    )");
    EXPECT_EQ(exec("HANDLED.COM").exit_code, 2);
}

TEST_F(X86Programs, SoftwareInterruptsReachX86VectorsThroughARealFrame) {
    // INT 60h's routine checks its frame (the return address, the flags with IF) and returns a
    // value in AL; IRET gives back the caller's interrupt flag.
    assemble("VECTOR.COM", R"(
        org 100h
        mov ax, 2560h
        mov dx, routine
        int 21h
        sti
        int 60h
    after:
        pushf
        pop bx
        test bx, 200h
        jz .bad
        mov ah, 4Ch
        int 21h
    .bad:
        mov ax, 4CFFh
        int 21h
    routine:
        push bp
        mov bp, sp
        mov al, 0
        cmp word [bp+2], after
        jne .done
        test word [bp+6], 200h
        jz .done
        pushf
        pop bx
        test bx, 200h
        jnz .done
        mov al, 9
    .done:
        pop bp
        iret
    )");
    EXPECT_EQ(exec("VECTOR.COM").exit_code, 9);
}

TEST_F(X86Programs, AResidentProgramKeepsItsRoutineForOurCodeToCall) {
    // The resident routine on INT 61h calls DOS from inside (a nested run) and returns DOS's
    // major version plus its own mark in AX, with carry set.
    assemble("RESIDENT.COM", R"(
        org 100h
        mov ax, 2561h
        mov dx, routine
        int 21h
        mov dx, (end_of_resident - $$ + 100h + 15) / 16
        mov ax, 3103h
        int 21h
    routine:
        mov ah, 30h
        int 21h
        mov ah, 0A5h
        stc
        retf 2
    end_of_resident:
    )");
    pc::Registers answer;
    const Outcome outcome = exec("RESIDENT.COM", "", {}, [&](Calls& calls) {
        answer.ax = 0;
        calls.context().cpu().interrupt(0x61, answer);
    });
    EXPECT_EQ(outcome.exit_code, 3);
    EXPECT_EQ(outcome.type, 3);
    EXPECT_EQ(answer.ah(), 0xA5);
    EXPECT_EQ(answer.al(), machine().config().dos_major);
    EXPECT_TRUE(answer.carry());
}

TEST_F(X86Programs, TimerInterruptsWakeAHaltedProgramThroughItsOwnVector) {
    // The program counts timer ticks on INT 1Ch and halts between them; three ticks end it.
    assemble("TICKS.COM", R"(
        org 100h
        mov ax, 251Ch
        mov dx, tick
        int 21h
        sti
    halt:
        hlt
        cmp byte [count], 3
        jb halt
        mov ax, 251Ch
        mov dx, done
        int 21h
        mov al, [count]
        mov ah, 4Ch
        int 21h
    tick:
        inc byte [cs:count]
    done:
        iret
    count: db 0
    )");
    const std::uint64_t before = machine().clock().now();
    EXPECT_EQ(exec("TICKS.COM").exit_code, 3);
    const double ticks = double(machine().clock().now() - before) * pc::timer_input_hz /
                         double(machine().clock().cpu_hz()) / pc::timer_clocks_per_tick;
    EXPECT_GE(ticks, 2.0);
    EXPECT_LT(ticks, 4.5);
}

TEST_F(X86Programs, TheTimerTicksOnlyWhileTheProgramsInterruptFlagIsSet) {
    // Some four ticks' worth of instructions with interrupts off, then as many with them on:
    // the BIOS tick count at 0040:006C moves only in the second.
    assemble("FLAG.COM", R"(
        org 100h
        mov ax, 40h
        mov es, ax
        xor dl, dl
        cli
        mov bx, [es:6Ch]
        call spin
        cmp bx, [es:6Ch]
        jne .on
        or dl, 1
    .on:
        sti
        call spin
        cmp bx, [es:6Ch]
        je .done
        or dl, 2
    .done:
        mov al, dl
        mov ah, 4Ch
        int 21h
    spin:
        mov ecx, 1000000
    .again:
        dec ecx
        jnz .again
        ret
    )");
    EXPECT_EQ(exec("FLAG.COM").exit_code, 3);
}

TEST_F(X86Programs, TheSameProgramRunsTheSameInstructionsAndCyclesEveryTime) {
    const std::string source = R"(
        org 100h
        mov si, 5000
    again:
        in al, 40h
        mov ah, 2Ch
        int 21h
        dec si
        jnz again
        mov ax, 4C00h
        int 21h
    )";
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    for (int run = 0; run < 2; ++run) {
        X86Machine fresh;
        fresh.assemble("SAME.COM", source);
        fresh.exec("SAME.COM");
        runs.emplace_back(fresh.machine().clock().now(), fresh.machine().x86_core().instructions());
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_GT(runs[0].second, 5000u * 4);
}

TEST_F(X86Programs, AnOverlayLoadsRelocatedWhereTheProgramSaysAndRunsWhenCalled) {
    // The overlay: a far routine that returns its relocated segment word in AX.
    assemble("PART.OVL", R"(
        db 'MZ'
        dw 48, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 1Ch, 0
        dw fixup + 1 - 32, 0
        times 32 - ($ - $$) db 0
    fixup:
        mov ax, 0
        retf
    )");
    assemble("OVERLAY.COM", R"(
        org 100h
        mov ax, cs
        add ax, 1000h
        mov [block], ax                ; load segment
        mov [block + 2], ax            ; relocation factor
        mov [entry + 2], ax
        mov dx, name
        mov bx, block
        mov ax, 4B03h
        int 21h
        jc .failed
        call far [entry]
        cmp ax, [block]
        jne .failed
        mov ax, 4C2Ah
        int 21h
    .failed:
        mov ax, 4C01h
        int 21h
    name: db 'PART.OVL', 0
    block: dw 0, 0
    entry: dw 0, 0
    )");
    EXPECT_EQ(exec("OVERLAY.COM").exit_code, 0x2A);
}

TEST_F(X86Programs, TheMouseDriverCallsAProgramsEventHandlerInX86Code) {
    // The handler keeps the column the driver reports; the program halts until it has one.
    assemble("MOUSE.COM", R"(
        org 100h
        xor ax, ax
        int 33h
        mov ax, 0Ch
        mov cx, 1                      ; movements
        mov dx, handler
        push cs
        pop es
        int 33h
        sti
    halt:
        hlt
        cmp word [column], 0
        je halt
        xor cx, cx
        mov ax, 0Ch
        int 33h
        mov ax, [column]
        shr ax, 3                      ; the text cell
        mov ah, 4Ch
        int 21h
    handler:
        mov [cs:column], cx
        retf
    column: dw 0
    )");
    mouse = true;
    pc::Machine& pc = machine();
    pc.scheduler().schedule(pc.clock().now() + pc.clock().cycles_for_seconds(0.2),
                            [&pc] { pc.mouse()->move_to_cell(12, 3); });
    EXPECT_EQ(exec("MOUSE.COM").exit_code, 12);
}

TEST_F(X86Programs, DosCallsAProgramsCriticalErrorHandlerInX86Code) {
    // Drive A: has no disk: the handler counts its call and answers Fail, so the open fails.
    assemble("CRITICAL.COM", R"(
        org 100h
        mov ax, 2524h
        mov dx, handler
        int 21h
        mov dx, name
        mov ax, 3D00h
        int 21h
        mov al, [calls]
        adc al, 0                      ; + 1 for the carry of the failed open
        mov ah, 4Ch
        int 21h
    handler:
        inc byte [cs:calls]
        mov al, 3                      ; fail
        iret
    name: db 'A:\NODISK.TXT', 0
    calls: db 0
    )");
    EXPECT_EQ(exec("CRITICAL.COM").exit_code, 2);
}

TEST_F(X86Programs, AFarCallIntoOurStubRunsTheServiceAndReturnsItsFlagsInTheFrame) {
    // PUSHF; CALL FAR to DOS's own entry, as a handler chains: the version comes back, and a
    // failed open comes back with carry set through the IRET's flags.
    assemble("CHAIN.COM", R"(
        org 100h
        mov ax, 3521h
        int 21h
        mov [dos], bx
        mov [dos + 2], es
        mov ah, 30h
        pushf
        call far [dos]
        mov bl, al
        mov dx, missing
        mov ax, 3D00h
        clc
        pushf
        call far [dos]
        adc bl, 0
        mov al, bl
        mov ah, 4Ch
        int 21h
    missing: db 'NONE.TXT', 0
    dos: dw 0, 0
    )");
    EXPECT_EQ(exec("CHAIN.COM").exit_code, machine().config().dos_major + 1);
}

} // namespace
