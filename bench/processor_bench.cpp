// x86 code on the processor core, as whole processes: `wenkdos` running a .COM with a tight
// register loop of 10^8 instructions and one calling INT 21h 30h 10^7 times, side by side with
// the same .COMs in Debian's dosbox (dynamic core, cycles=max, no window) when it is installed.
// Each figure is user+sys CPU time with the emulator's run of an empty .COM subtracted, so that
// starting the process and the machine is not counted. The loop counter is a 32-bit register
// that 30h leaves alone (EDX, EDI), not CX or BX.
// Option: --programs=DIR, where wenkdos is (default: beside this program).
#include "bench/bench_support.hpp"

#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;

// MOV AX,4C00h; INT 21h.
const Bytes program_end = {0xB8, 0x00, 0x4C, 0xCD, 0x21};

Bytes with_end(Bytes code) {
    code.insert(code.end(), program_end.begin(), program_end.end());
    return code;
}

// MOV EDX,25000000; again: ADD AX,3; XOR SI,AX; DEC EDX; JNZ again: 10^8 instructions.
const Bytes loop_program = with_end(
    {0x66, 0xBA, 0x40, 0x78, 0x7D, 0x01, 0x05, 0x03, 0x00, 0x31, 0xC6, 0x66, 0x4A, 0x75, 0xF7});
constexpr double loop_instructions = 1e8;
// MOV EDI,10000000; again: MOV AH,30h; INT 21h; DEC EDI; JNZ again.
const Bytes call_program =
    with_end({0x66, 0xBF, 0x80, 0x96, 0x98, 0x00, 0xB4, 0x30, 0xCD, 0x21, 0x66, 0x4F, 0x75, 0xF8});
constexpr double service_calls = 1e7;

void write_program(const bench::fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The child's user+sys CPU seconds, or a negative number when it failed.
double cpu_seconds(const std::vector<std::string>& arguments, char** environment) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) {
        return -1;
    }
    const auto seconds = [](const timeval& time) {
        return double(time.tv_sec) + time.tv_usec * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The fastest of a few runs, which the host's other work disturbs least.
double best_of(int runs, const std::vector<std::string>& arguments, char** environment) {
    double best = -1;
    for (int run = 0; run < runs; ++run) {
        const double seconds = cpu_seconds(arguments, environment);
        if (seconds < 0) {
            return -1;
        }
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

struct Emulator {
    std::string name;
    std::function<std::vector<std::string>(const std::string& program)> command;
    char** environment;
};

struct Figures {
    double loop_ns = -1; // per instruction
    double call_ns = -1; // per service call
};

Figures measure(const Emulator& emulator, int runs) {
    const double empty = best_of(runs, emulator.command("EMPTY.COM"), emulator.environment);
    const double loop = best_of(runs, emulator.command("LOOP.COM"), emulator.environment);
    const double calls = best_of(runs, emulator.command("CALLS.COM"), emulator.environment);
    if (empty < 0 || loop < 0 || calls < 0) {
        return {};
    }
    return {(loop - empty) / loop_instructions * 1e9, (calls - empty) / service_calls * 1e9};
}

void print_row(const char* what, double ours, double theirs) {
    if (theirs > 0) {
        std::printf("%-34s %10.2f ns  %10.2f ns  %6.2fx  <= 1.00x  %s\n", what, ours, theirs,
                    ours / theirs, ours <= theirs ? "met" : "missed");
    } else {
        std::printf("%-34s %10.2f ns  %13s\n", what, ours, "(no dosbox)");
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> programs_option = bench::take_option(argc, argv, "--programs");
    const bench::fs::path wenkdos =
        (programs_option ? bench::fs::path(*programs_option) : bench::beside_this_program("")) /
        "wenkdos";
    const bench::fs::path folder = bench::fs::temp_directory_path() / "wenk-processor-bench";
    bench::fs::create_directories(folder);
    write_program(folder / "EMPTY.COM", program_end);
    write_program(folder / "LOOP.COM", loop_program);
    write_program(folder / "CALLS.COM", call_program);

    const Emulator ours{"wenkdos",
                        [&](const std::string& program) {
                            return std::vector<std::string>{
                                wenkdos.string(), "--headless", "--drive", "C=" + folder.string(),
                                "--max-ticks",    "100000",     program};
                        },
                        environ};
    const Figures emulated = measure(ours, 3);

    // dosbox without a window or sound, its dynamic core as fast as it goes.
    const bench::fs::path configuration = folder / "dosbox.conf";
    std::ofstream(configuration) << "[sdl]\nfullscreen=false\n[cpu]\ncore=dynamic\ncycles=max\n"
                                    "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n";
    std::vector<std::string> quiet_environment{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                               "HOME=" + folder.string()};
    std::vector<char*> dosbox_environment;
    for (std::string& variable : quiet_environment) {
        dosbox_environment.push_back(variable.data());
    }
    dosbox_environment.push_back(nullptr);
    const Emulator dosbox{"dosbox",
                          [&](const std::string& program) {
                              return std::vector<std::string>{"/usr/bin/dosbox",
                                                              "-conf",
                                                              configuration.string(),
                                                              "-c",
                                                              "mount c " + folder.string(),
                                                              "-c",
                                                              "c:",
                                                              "-c",
                                                              program,
                                                              "-c",
                                                              "exit"};
                          },
                          dosbox_environment.data()};
    const Figures reference = bench::fs::exists("/usr/bin/dosbox") ? measure(dosbox, 3) : Figures{};

    std::printf("%-34s %13s  %13s  %7s  %8s  %s\n", "Comparison (user+sys CPU)", "wenkdos",
                "dosbox", "ratio", "goal", "verdict");
    print_row("register loop, per instruction", emulated.loop_ns, reference.loop_ns);
    print_row("INT 21h 30h, per call", emulated.call_ns, reference.call_ns);
    bench::fs::remove_all(folder);
    return emulated.loop_ns < 0 ? 1 : 0;
}
