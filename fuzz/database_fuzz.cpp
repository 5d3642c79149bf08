// The run time's databases: the input is a table (FUZZ.DBF), its index (FUZZ.NTX) and its memo
// file (FUZZ.DBT), the first two each led by its length in four bytes, low byte first. The run
// opens them and works through them: every field of the first records, the index's order and a
// seek, an append, a change, a delete and a pack. A damaged file ends a step in a run-time error; a
// crash or a sanitizer report is what the fuzzer looks for.
#include "fuzz_support.hpp"
#include "pc/machine/machine.hpp"
#include "runtime/fake_terminal.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/runtime.hpp"

#include <fstream>

namespace {

class NoLibrary final : public runtime::Library {
  public:
    void bind(runtime::SymbolTable&) override {}
    void start_up() override {}
    void shut_down() override {}
};

const char* const steps[] = {
    "DBUSEAREA(.T.,, 'C:\\FUZZ')",
    "x := {RECCOUNT(), FCOUNT(), RECSIZE(), HEADER(), LUPDATE(), DBSTRUCT()}",
    "x := {FIELDGET(1), FIELDGET(2), FIELDGET(3), FIELDGET(4), FIELDGET(5), FIELDGET(6)}",
    "(DBSKIP(), x := {FIELDGET(1), FIELDGET(2), FIELDGET(3), FIELDGET(4), DELETED()})",
    "(DBGOBOTTOM(), x := {FIELDGET(1), FIELDGET(2), FIELDGET(3), FIELDGET(4)})",
    "DBSETINDEX('C:\\FUZZ')",
    "(DBGOTOP(), DBSKIP(), DBSKIP(), DBGOBOTTOM(), DBSKIP(-1))",
    "DBSEEK(FIELDGET(1))",
    "DBSEEK('A', .T.)",
    "(DBAPPEND(), FIELDPUT(1, FIELDGET(1)), DBCOMMIT())",
    "(DBGOTO(1), DBDELETE(), FIELDPUT(2, FIELDGET(2)), DBCOMMIT())",
    "DBREINDEX()",
    "__DBPACK()",
};

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The part led by its length, which is taken off the input; what there is when it is shorter.
std::string_view take_led(std::string_view& input) {
    constexpr std::size_t length_bytes = 4;
    if (input.size() < length_bytes) {
        input = {};
        return {};
    }
    std::size_t length = 0;
    for (std::size_t i = 0; i < length_bytes; ++i) {
        length |= std::size_t(static_cast<unsigned char>(input[i])) << (8 * i);
    }
    input.remove_prefix(length_bytes);
    const std::string_view part = input.substr(0, length);
    input.remove_prefix(part.size());
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ScratchFolder drive_c;
    std::string_view input = fuzz::text_of(data, size);
    for (const char* name : {"FUZZ.DBF", "FUZZ.NTX"}) {
        write_file(drive_c / name, take_led(input));
    }
    write_file(drive_c / "FUZZ.DBT", input);
    pc::MachineConfig config;
    config.dos_major = 3;
    config.dos_minor = 30;
    config.fast_disks = true;
    config.drives.push_back(fuzz::drive_on('C', drive_c.path()));
    pc::Machine machine(config);
    pc::Memory& memory = machine.memory();
    machine.run(wenk_test::program_of([&](guest::ProgramContext& context) -> std::uint8_t {
                    std::vector<std::string> log;
                    runtime_test::FakeTerminal terminal(memory, log);
                    runtime::Runtime runtime(context, terminal);
                    NoLibrary library;
                    runtime.start_up(library);
                    for (const char* step : steps) {
                        try {
                            runtime.interpreter().execute(step);
                        } catch (const runtime::RuntimeError&) {
                        }
                    }
                    runtime.shut_down();
                    return 0;
                }),
                "C:\\WENKMENU.EXE", "");
    return 0;
}
