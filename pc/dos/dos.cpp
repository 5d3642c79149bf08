/*
 * Builds the DOS kernel on top of the board and routes each interrupt to the service that answers
 * it. Starting up reads the settings from drive C:, creates the services around one shared
 * context, installs the interrupt handlers, lays out DOS's first memory block and then starts the
 * shell; each step uses what the earlier ones left. An interrupt 21h call picks its function by AH
 * from a table of 256 entries. A second table of the same size takes its place while an observer
 * listens, and it describes each call before passing it to the first. The outer class at the end
 * only forwards to the kernel.
 */
#include "pc/dos/dos.hpp"

#include "pc/core/control_flow.hpp"
#include "pc/core/memory_map.hpp"
#include "pc/dos/console_services.hpp"
#include "pc/dos/device_headers.hpp"
#include "pc/dos/directory_services.hpp"
#include "pc/dos/disk_services.hpp"
#include "pc/dos/fcb_services.hpp"
#include "pc/dos/multiplex.hpp"
#include "pc/dos/name_services.hpp"
#include "pc/dos/process_services.hpp"
#include "pc/dos/system_services.hpp"
#include "pc/dos/virtual_command.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace pc {

namespace {

using namespace dos;

// Interrupts DOS serves.
namespace vector {
constexpr std::uint8_t terminate = 0x20;
constexpr std::uint8_t dos = 0x21;
constexpr std::uint8_t exec_return = 0x22;
constexpr std::uint8_t control_break = 0x23;
constexpr std::uint8_t critical_error = 0x24;
constexpr std::uint8_t absolute_read = 0x25;
constexpr std::uint8_t absolute_write = 0x26;
constexpr std::uint8_t idle = 0x28;
constexpr std::uint8_t fast_console = 0x29;
constexpr std::uint8_t multiplex = 0x2F;
constexpr std::uint8_t stay_resident = 0x27;
} // namespace vector

// Interrupt 21h functions (AH), Ralf Brown's interrupt list.
namespace function {
constexpr std::uint8_t terminate = 0x00;
constexpr std::uint8_t read_with_echo = 0x01;
constexpr std::uint8_t write_character = 0x02;
constexpr std::uint8_t auxiliary_input = 0x03;
constexpr std::uint8_t auxiliary_output = 0x04;
constexpr std::uint8_t printer_output = 0x05;
constexpr std::uint8_t direct_io = 0x06;
constexpr std::uint8_t direct_input = 0x07;
constexpr std::uint8_t read_without_echo = 0x08;
constexpr std::uint8_t write_string = 0x09;
constexpr std::uint8_t buffered_input = 0x0A;
constexpr std::uint8_t input_status = 0x0B;
constexpr std::uint8_t flush_and_read = 0x0C;
constexpr std::uint8_t disk_reset = 0x0D;
constexpr std::uint8_t select_drive = 0x0E;
constexpr std::uint8_t open_fcb = 0x0F;
constexpr std::uint8_t close_fcb = 0x10;
constexpr std::uint8_t find_first_fcb = 0x11;
constexpr std::uint8_t find_next_fcb = 0x12;
constexpr std::uint8_t delete_fcb = 0x13;
constexpr std::uint8_t read_sequential = 0x14;
constexpr std::uint8_t write_sequential = 0x15;
constexpr std::uint8_t create_fcb = 0x16;
constexpr std::uint8_t rename_fcb = 0x17;
constexpr std::uint8_t current_drive = 0x19;
constexpr std::uint8_t set_transfer_area = 0x1A;
constexpr std::uint8_t default_drive_allocation = 0x1B;
constexpr std::uint8_t drive_allocation = 0x1C;
constexpr std::uint8_t read_random = 0x21;
constexpr std::uint8_t write_random = 0x22;
constexpr std::uint8_t file_size_fcb = 0x23;
constexpr std::uint8_t set_random_record = 0x24;
constexpr std::uint8_t set_vector = 0x25;
constexpr std::uint8_t create_prefix = 0x26;
constexpr std::uint8_t read_random_block = 0x27;
constexpr std::uint8_t write_random_block = 0x28;
constexpr std::uint8_t parse_name = 0x29;
constexpr std::uint8_t get_date = 0x2A;
constexpr std::uint8_t set_date = 0x2B;
constexpr std::uint8_t get_time = 0x2C;
constexpr std::uint8_t set_time = 0x2D;
constexpr std::uint8_t set_verify = 0x2E;
constexpr std::uint8_t get_transfer_area = 0x2F;
constexpr std::uint8_t version = 0x30;
constexpr std::uint8_t break_and_boot = 0x33;
constexpr std::uint8_t in_dos_address = 0x34;
constexpr std::uint8_t get_vector = 0x35;
constexpr std::uint8_t free_space = 0x36;
constexpr std::uint8_t switch_character = 0x37;
constexpr std::uint8_t country_information = 0x38;
constexpr std::uint8_t make_folder = 0x39;
constexpr std::uint8_t remove_folder = 0x3A;
constexpr std::uint8_t change_folder = 0x3B;
constexpr std::uint8_t create = 0x3C;
constexpr std::uint8_t open = 0x3D;
constexpr std::uint8_t close = 0x3E;
constexpr std::uint8_t read = 0x3F;
constexpr std::uint8_t write = 0x40;
constexpr std::uint8_t delete_file = 0x41;
constexpr std::uint8_t seek = 0x42;
constexpr std::uint8_t attributes = 0x43;
constexpr std::uint8_t device_control = 0x44;
constexpr std::uint8_t duplicate = 0x45;
constexpr std::uint8_t force_duplicate = 0x46;
constexpr std::uint8_t current_folder = 0x47;
constexpr std::uint8_t allocate = 0x48;
constexpr std::uint8_t free = 0x49;
constexpr std::uint8_t resize = 0x4A;
constexpr std::uint8_t execute = 0x4B;
constexpr std::uint8_t stay_resident = 0x31;
constexpr std::uint8_t exit = 0x4C;
constexpr std::uint8_t exit_status = 0x4D;
constexpr std::uint8_t find_first = 0x4E;
constexpr std::uint8_t find_next = 0x4F;
constexpr std::uint8_t set_psp = 0x50;
constexpr std::uint8_t get_psp = 0x51;
constexpr std::uint8_t list_of_lists = 0x52;
constexpr std::uint8_t get_verify = 0x54;
constexpr std::uint8_t rename = 0x56;
constexpr std::uint8_t file_time = 0x57;
constexpr std::uint8_t memory_strategy = 0x58;
constexpr std::uint8_t extended_error = 0x59;
constexpr std::uint8_t create_temporary = 0x5A;
constexpr std::uint8_t create_new = 0x5B;
constexpr std::uint8_t lock_region = 0x5C;
constexpr std::uint8_t server_call = 0x5D;
constexpr std::uint8_t true_name = 0x60;
// Served by the same function as 51h: both answer with the current program's prefix.
constexpr std::uint8_t get_psp_address = 0x62;
constexpr std::uint8_t extended_country = 0x65;
constexpr std::uint8_t code_page = 0x66;
constexpr std::uint8_t set_handle_count = 0x67;
constexpr std::uint8_t commit = 0x68;
// Served by the same function as 68h.
constexpr std::uint8_t commit_file = 0x6A;
constexpr std::uint8_t extended_open = 0x6C;
} // namespace function

// Functions DOS keeps for CP/M's numbering that do nothing but answer AL = 0.
constexpr std::array<std::uint8_t, 5> null_functions{0x18, 0x1D, 0x1E, 0x20, 0x61};

constexpr std::uint8_t oem_microsoft = 0xFF;
// AL after functions 2Bh and 2Dh refused a date or a time.
constexpr std::uint8_t date_or_time_refused = 0xFF;
// AL after a subfunction of 33h or 37h that does not exist.
constexpr std::uint8_t invalid_subfunction = 0xFF;
constexpr std::uint8_t switch_character_value = '/';
constexpr std::uint8_t boot_drive_number = 3; // C:
// Each handler gets this many bytes of the handler area, so the stub addresses lie at offsets 0,
// 8, 16 and so on from its start.
constexpr std::uint16_t stub_spacing = 8;
// Only the first 64 KB of CONFIG.SYS are read, which bounds the work when the file is huge.
constexpr std::size_t longest_config_sys = 0x10000;

namespace break_function {
constexpr std::uint8_t get = 0x00;
constexpr std::uint8_t set = 0x01;
constexpr std::uint8_t exchange = 0x02;
constexpr std::uint8_t boot_drive = 0x05;
constexpr std::uint8_t true_version = 0x06;
} // namespace break_function
namespace switch_function {
constexpr std::uint8_t get = 0x00;
constexpr std::uint8_t set = 0x01;
} // namespace switch_function

// Reads CONFIG.SYS from the root of C:. A missing drive, a disk that is not ready or a missing
// file is no error here: the default settings are returned and the machine starts with them.
SystemSettings settings_of(drives::DriveTable& table) {
    drives::Drive* boot = table.drive('C');
    if (!boot || boot->media() != drives::MediaState::ready) {
        return {};
    }
    const auto entry = boot->entry(drives::VolumePath(), "CONFIG.SYS");
    // A folder of that name has no text to read, and a virtual file is not read through the
    // volume, so both count as no file.
    if (!entry || entry->is_folder() || entry->virtual_file) {
        return {};
    }
    return read_config_sys(boot->volume().read_start(entry->place, longest_config_sys));
}

// Gives the first paragraph past conventional memory. 640 KB times 64 is 40960, or A000h. The
// product and the limit are compared in 32 bits before the result is narrowed, since 1024 KB would
// give 65536 and become 0 in 16 bits.
std::uint16_t conventional_top(const MachineConfig& config) {
    constexpr std::uint32_t paragraphs_per_kb = 64;
    constexpr std::uint32_t highest = memory_map::graphics_video_segment;
    return std::uint16_t(
        std::min(std::uint32_t(config.conventional_memory_kb) * paragraphs_per_kb, highest));
}

} // namespace

// Holds all of DOS's state and services for one board. It can be neither copied nor moved, because
// the interrupt handlers and the observer callback keep its address. C++ builds the members in the
// order they are declared here, whatever the initializer list says, so the order of the fields is
// part of the design.
struct Dos::Kernel {
    explicit Kernel(Board& machine_board);
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    void install_vectors();
    void listen_for_observers(bool listening);
    FarPtr next_stub();
    // AH has 8 bits and the table 256 entries, so each value finds an entry and no range check is
    // needed. The entry is reached through a pointer, which lets the observed table be swapped in
    // without a test on each call.
    void dispatch(Registers& registers) { entries[registers.ah()](*this, registers); }
    [[gnu::noinline]] void dispatch_observed(Registers& registers);
    // Goes to the real services even while an observer listens; dispatch_observed relies on that,
    // as going through the current table would lead back to itself.
    void serve(Registers& registers) { services[registers.ah()](*this, registers); }
    void notify(std::uint8_t ah, std::uint8_t al, std::string subject, std::uint32_t failures);
    std::string subject_of(const Registers& registers) const;

    void version(Registers& registers);
    void set_vector(Registers& registers);
    void get_vector(Registers& registers);
    void get_date(Registers& registers);
    void set_date(Registers& registers);
    void get_time(Registers& registers);
    void set_time(Registers& registers);
    void break_and_boot(Registers& registers);
    void switch_character(Registers& registers);
    void set_verify(Registers& registers);
    void get_verify(Registers& registers);
    void unknown(Registers& registers);
    void null_function(Registers& registers);
    void change_folder(Registers& registers);

    // Interrupt 21h functions by AH: each reaches its service's function in one call.
    using Service = void (*)(Kernel&, Registers&);
    using ServiceTable = std::array<Service, 256>;
    // Turns a kernel method into a plain function that fits the table. The method is a template
    // argument, so each one gets its own entry with the target fixed at compile time.
    template <void (Kernel::*function)(Registers&)> static void own(Kernel& kernel, Registers& r) {
        (kernel.*function)(r);
    }
    // Does the same for a method of a service held by value: the first argument picks the member
    // of the kernel, the second the method to call on it.
    template <auto part, auto function> static void of(Kernel& kernel, Registers& r) {
        ((kernel.*part).*function)(r);
    }
    template <void (ProcessServices::*function)(Registers&)>
    static void of_processes(Kernel& kernel, Registers& r) {
        ((*kernel.processes).*function)(r);
    }
    // Only declared here, as its body follows the class. The table that is built from it must
    // therefore be defined after that body.
    static constexpr ServiceTable service_table();
    static const ServiceTable services;
    // While someone listens to DOS calls, every function goes through the observer's entry.
    static void observed(Kernel& kernel, Registers& r) { kernel.dispatch_observed(r); }
    // Fills all 256 entries with the observer's entry, so functions DOS does not know are reported
    // as well.
    static constexpr ServiceTable observed_table() {
        ServiceTable table{};
        table.fill(&observed);
        return table;
    }
    static const ServiceTable observed_services;

    Board& board;
    // The table each call goes through: the services, or the observer's entries.
    const Service* entries = services.data();
    // Comes before the settings, which are read from its drive C:. The settings in turn come
    // before the file table, whose size they give.
    drives::DriveTable drives;
    SystemSettings settings;
    // The critical error handler is built with the errors and the console, and the path resolver
    // with the drives and that handler, so these must stay in this order.
    ExtendedError errors;
    MemoryArena arena;
    FileTable files;
    Console console;
    CriticalErrors critical;
    Printer printer;
    Calendar calendar;
    PathResolver paths;
    DosState state;
    // Gathers the parts above for the services below, and therefore stands between them. A new
    // part that services need belongs above this line and in the context's initializer.
    DosContext context;
    FileServices file_services;
    DirectoryServices directories;
    DiskServices disks;
    ConsoleServices console_services;
    SystemServices system_services;
    // The name services and the file control block services are built with the file services, and
    // the latter also with the directories, so both must follow those members.
    NameServices names;
    FcbServices fcbs;
    Multiplex multiplex;
    FarPtr dispatcher_stub;
    FarPtr exec_return_stub;
    // Counts the stub addresses handed out so far, and is never lowered.
    std::uint16_t stubs_used = 0;
    // A pointer because it can only be built in the constructor's body, once the stub addresses it
    // needs are known. Being the last member, it is destroyed first, while the services it was
    // built with still exist.
    std::unique_ptr<ProcessServices> processes;
};

Dos::Kernel::Kernel(Board& machine_board)
    : board(machine_board), drives(machine_board.config), settings(settings_of(drives)),
      arena(machine_board.memory, memory_map::first_arena_segment,
            conventional_top(machine_board.config)),
      files(settings.files), console(machine_board.cpu, machine_board.memory),
      critical(machine_board.cpu, errors, console, machine_board.config.dos_major),
      printer(machine_board.config.printer_file),
      calendar(machine_board.memory, machine_board.config.date),
      paths(drives, critical), context{board,    board.memory, board.cpu, drives,   files,
                                       arena,    errors,       console,   critical, printer,
                                       calendar, paths,        state},
      file_services(context), directories(context), disks(context), console_services(context),
      system_services(context), names(context, file_services),
      fcbs(context, file_services, directories), multiplex(machine_board) {
    // A machine without a C: drive is allowed and simply goes without the built-in command
    // interpreter. The file is added after the settings were read, and before the shell starts.
    if (drives::Drive* boot = drives.drive('C')) {
        boot->add_root_file(virtual_command_interpreter());
    }
    write_device_headers(board.memory, drives.letter_count());
    // Must come before the process services are made, since it sets the two stub addresses that
    // are passed to them.
    install_vectors();
    // The arena has to be reset before the first allocation below, which makes DOS's own block the
    // first one.
    arena.reset();
    // DOS's own data: its disk buffers and the system file table, as the first block, which
    // also holds the current folder structures that the list of lists points at.
    constexpr std::size_t buffer_bytes = 528;
    constexpr std::size_t file_entry_bytes = 59;
    // The block takes the larger of two needs. With 20 buffers and 30 files the first is 20 * 528
    // + 30 * 59 = 12330 bytes; with very small settings the current folder structures decide the
    // size, so they fit in any case.
    const std::size_t system_bytes = std::max(std::size_t(settings.buffers) * buffer_bytes +
                                                  std::size_t(settings.files) * file_entry_bytes,
                                              system_services.current_folders_bytes());
    // When the block cannot be had, starting up goes on without it and the current folder
    // structures are not placed.
    if (const auto system = arena.allocate(paragraphs_for(system_bytes), mcb::system_owner)) {
        arena.set_name(*system, "SD");
        system_services.place_current_folders(FarPtr{*system, 0});
    }
    // Done before the shell starts, so that the standard devices are open by then.
    file_services.open_standard_devices();
    processes = std::make_unique<ProcessServices>(
        context, file_services, ProcessAddresses{dispatcher_stub, exec_return_stub});
    processes->start_shell(startup_environment(board.config));
    // An observer may have been listening before DOS was built, so the present state is asked for
    // once; the callback below reports only later changes.
    listen_for_observers(board.events.wants_dos_calls());
    board.events.on_dos_call_listening([this](bool listening) { listen_for_observers(listening); });
}

Dos::Kernel::~Kernel() {
    // The callback holds a pointer to this kernel, and the board can outlive it, so it has to be
    // taken back here.
    board.events.on_dos_call_listening(nullptr);
}

// Swaps the whole table by changing one pointer. A call already under way finishes in the function
// it entered; the next one goes through the new table.
void Dos::Kernel::listen_for_observers(bool listening) {
    entries = listening ? observed_services.data() : services.data();
}

// Hands out addresses in the order of the calls: the first gets the start of the handler area, the
// third gets 16 bytes past it. Reordering the installations below therefore changes the addresses
// that programs see in the vectors.
FarPtr Dos::Kernel::next_stub() {
    const FarPtr at{memory_map::dos_data_segment,
                    std::uint16_t(memory_map::dos_handler_area_offset + stubs_used * stub_spacing)};
    ++stubs_used;
    return at;
}

void Dos::Kernel::install_vectors() {
    // The process services do not exist yet at this point. The handlers reach them through the
    // kernel each time they run, so it is enough that they are made before the first program
    // starts.
    board.set_vector_handler(vector::terminate, next_stub(),
                             [this](Registers& r) { processes->terminate_program(r); });
    // The address is kept because the process services are given it later.
    dispatcher_stub =
        board.set_vector_handler(vector::dos, next_stub(), [this](Registers& r) { dispatch(r); });
    // This handler has nothing to do, but its address matters and is passed on to the process
    // services.
    exec_return_stub =
        board.set_vector_handler(vector::exec_return, next_stub(), [](Registers&) {});
    board.set_vector_handler(vector::control_break, next_stub(), [](Registers&) {
        // DOS's own Ctrl-C handler ends the program.
        throw ProgramTerminated{0, TerminationType::control_c};
    });
    board.set_vector_handler(vector::critical_error, next_stub(),
                             [this](Registers& r) { critical.default_handler(r); });
    board.set_vector_handler(vector::absolute_read, next_stub(),
                             [this](Registers& r) { disks.absolute_read(r); });
    board.set_vector_handler(vector::absolute_write, next_stub(),
                             [this](Registers& r) { disks.absolute_write(r); });
    // The idle interrupt does nothing here, but needs a handler so that programs can call it.
    board.set_vector_handler(vector::idle, next_stub(), [](Registers&) {});
    board.set_vector_handler(vector::fast_console, next_stub(),
                             [this](Registers& r) { console_services.fast_output(r); });
    board.set_vector_handler(vector::multiplex, next_stub(),
                             [this](Registers& r) { multiplex.dispatch(r); });
    board.set_vector_handler(vector::stay_resident, next_stub(),
                             [this](Registers& r) { processes->stay_resident_bytes(r); });
}

// Kept apart so that describing a call for an observer costs the unobserved calls nothing.
void Dos::Kernel::dispatch_observed(Registers& registers) {
    // AH and AL are copied before the service runs, since most answers come back in AX and would
    // hide which function was called.
    const std::uint8_t ah = registers.ah();
    const std::uint8_t al = registers.al();
    // Read before the call too: the service may change the registers or the memory that the path
    // lies in.
    std::string subject = subject_of(registers);
    // The count before the call is what notify compares with, to tell a fresh error from one left
    // by an earlier call.
    const std::uint32_t failures = errors.failures();
    // The observer has to hear of these before they run. Since nothing has failed yet at that
    // moment, they are reported with error 0.
    if (ah == function::exit || ah == function::terminate || ah == function::stay_resident) {
        notify(ah, al, std::move(subject), failures); // these calls do not come back
        return serve(registers);
    }
    serve(registers);
    notify(ah, al, std::move(subject), failures);
}

void Dos::Kernel::notify(std::uint8_t ah, std::uint8_t al, std::string subject,
                         std::uint32_t failures) {
    // The last error stays recorded after later calls succeed, so its code counts only when the
    // number of failures has moved. If it was 4 before the call and is 5 now, the last error
    // belongs to this call; if it is still 4, the observer gets 0.
    const std::uint16_t error = errors.failures() != failures ? code_of(errors.last().code) : 0;
    board.events.notify(&MachineObserver::dos_call, DosCall{ah, al, std::move(subject), error});
}

// Describes what a call works on, for the observer: a path, a handle in decimal, or a drive such
// as "C:". Functions not listed give an empty text. It only reads, so the call itself runs as it
// would unobserved.
std::string Dos::Kernel::subject_of(const Registers& registers) const {
    const auto path_at = [this](std::uint16_t segment, std::uint16_t offset) {
        // A path that cannot be read gives an empty text here, and reporting the failure is left
        // to the service.
        return read_path(board.memory, FarPtr{segment, offset}).value_or("");
    };
    const auto drive_named = [this](std::uint8_t number) {
        // In these calls 0 is the current drive and 3 is C:.
        const char letter = number == 0 ? drives.current() : char('A' + number - 1);
        return std::string{letter, ':'};
    };
    switch (registers.ah()) {
    case function::make_folder:
    case function::remove_folder:
    case function::change_folder:
    case function::create:
    case function::open:
    case function::delete_file:
    case function::attributes:
    case function::execute:
    case function::find_first:
    case function::create_new: return path_at(registers.ds, registers.dx);
    case function::rename:
        // The old and the new name are joined by a space, and the space is there even when one of
        // them could not be read.
        return path_at(registers.ds, registers.dx) + " " + path_at(registers.es, registers.di);
    // This call has its path at DS:SI, where the other opening calls have it at DS:DX.
    case function::extended_open: return path_at(registers.ds, registers.si);
    case function::close:
    case function::read:
    case function::write:
    case function::seek:
    case function::device_control:
    case function::duplicate:
    case function::force_duplicate:
    case function::file_time:
    case function::commit:
    case function::commit_file:
    case function::lock_region: return std::to_string(registers.bx);
    // Here DL counts from 0 for A:, unlike the drive numbers of 36h and 47h, so 2 is C:.
    case function::select_drive: return std::string{char('A' + registers.dl()), ':'};
    case function::free_space:
    case function::current_folder: return drive_named(registers.dl());
    default: return {};
    }
}

// Builds the table at compile time. Each later step overwrites what the earlier ones put in an
// entry, so the filling must come first and the named functions last.
constexpr Dos::Kernel::ServiceTable Dos::Kernel::service_table() {
    ServiceTable table{};
    // Gives each entry a target, so that no AH value can reach a null pointer; those not set below
    // end in the answer for unknown functions.
    table.fill(&own<&Kernel::unknown>);
    for (const std::uint8_t number : null_functions) {
        table[number] = &own<&Kernel::null_function>;
    }
    table[function::terminate] = &of_processes<&ProcessServices::terminate_program>;
    table[function::read_with_echo] =
        &of<&Kernel::console_services, &ConsoleServices::read_with_echo>;
    table[function::write_character] =
        &of<&Kernel::console_services, &ConsoleServices::write_character>;
    table[function::auxiliary_input] =
        &of<&Kernel::console_services, &ConsoleServices::auxiliary_input>;
    table[function::auxiliary_output] =
        &of<&Kernel::console_services, &ConsoleServices::auxiliary_output>;
    table[function::printer_output] =
        &of<&Kernel::console_services, &ConsoleServices::printer_output>;
    table[function::direct_io] = &of<&Kernel::console_services, &ConsoleServices::direct_io>;
    table[function::direct_input] = &of<&Kernel::console_services, &ConsoleServices::direct_input>;
    table[function::read_without_echo] =
        &of<&Kernel::console_services, &ConsoleServices::read_without_echo>;
    table[function::write_string] = &of<&Kernel::console_services, &ConsoleServices::write_string>;
    table[function::buffered_input] =
        &of<&Kernel::console_services, &ConsoleServices::buffered_input>;
    table[function::input_status] = &of<&Kernel::console_services, &ConsoleServices::input_status>;
    table[function::flush_and_read] =
        &of<&Kernel::console_services, &ConsoleServices::flush_and_read>;
    table[function::disk_reset] = &of<&Kernel::disks, &DiskServices::reset>;
    table[function::select_drive] = &of<&Kernel::disks, &DiskServices::select_drive>;
    table[function::open_fcb] = &of<&Kernel::fcbs, &FcbServices::open>;
    table[function::close_fcb] = &of<&Kernel::fcbs, &FcbServices::close>;
    table[function::find_first_fcb] = &of<&Kernel::directories, &DirectoryServices::find_first_fcb>;
    table[function::find_next_fcb] = &of<&Kernel::directories, &DirectoryServices::find_next_fcb>;
    table[function::delete_fcb] = &of<&Kernel::fcbs, &FcbServices::delete_files>;
    table[function::read_sequential] = &of<&Kernel::fcbs, &FcbServices::read_sequential>;
    table[function::write_sequential] = &of<&Kernel::fcbs, &FcbServices::write_sequential>;
    table[function::create_fcb] = &of<&Kernel::fcbs, &FcbServices::create>;
    table[function::rename_fcb] = &of<&Kernel::fcbs, &FcbServices::rename>;
    table[function::current_drive] = &of<&Kernel::disks, &DiskServices::current_drive>;
    table[function::set_transfer_area] = &of_processes<&ProcessServices::set_transfer_area>;
    table[function::default_drive_allocation] =
        &of<&Kernel::disks, &DiskServices::default_drive_allocation>;
    table[function::drive_allocation] = &of<&Kernel::disks, &DiskServices::drive_allocation>;
    table[function::read_random] = &of<&Kernel::fcbs, &FcbServices::read_random>;
    table[function::write_random] = &of<&Kernel::fcbs, &FcbServices::write_random>;
    table[function::file_size_fcb] = &of<&Kernel::fcbs, &FcbServices::file_size>;
    // The cast picks one overload by its signature, since the name alone could mean several
    // functions and would not compile as a template argument.
    table[function::set_random_record] =
        &of<&Kernel::fcbs,
            static_cast<void (FcbServices::*)(Registers&)>(&FcbServices::set_random_record)>;
    table[function::set_vector] = &own<&Kernel::set_vector>;
    table[function::create_prefix] = &of<&Kernel::system_services, &SystemServices::create_prefix>;
    table[function::read_random_block] = &of<&Kernel::fcbs, &FcbServices::read_random_block>;
    table[function::write_random_block] = &of<&Kernel::fcbs, &FcbServices::write_random_block>;
    table[function::parse_name] = &of<&Kernel::names, &NameServices::parse_name>;
    table[function::get_date] = &own<&Kernel::get_date>;
    table[function::set_date] = &own<&Kernel::set_date>;
    table[function::get_time] = &own<&Kernel::get_time>;
    table[function::set_time] = &own<&Kernel::set_time>;
    table[function::set_verify] = &own<&Kernel::set_verify>;
    table[function::get_transfer_area] = &of_processes<&ProcessServices::get_transfer_area>;
    table[function::version] = &own<&Kernel::version>;
    table[function::break_and_boot] = &own<&Kernel::break_and_boot>;
    table[function::in_dos_address] =
        &of<&Kernel::system_services, &SystemServices::in_dos_address>;
    table[function::get_vector] = &own<&Kernel::get_vector>;
    table[function::free_space] = &of<&Kernel::disks, &DiskServices::free_space>;
    table[function::switch_character] = &own<&Kernel::switch_character>;
    table[function::country_information] =
        &of<&Kernel::system_services, &SystemServices::country_information>;
    table[function::make_folder] = &of<&Kernel::directories, &DirectoryServices::make_folder>;
    table[function::remove_folder] = &of<&Kernel::directories, &DirectoryServices::remove_folder>;
    // Goes to the kernel's own wrapper and not straight to the directories, because a change of
    // folder must also be written to the structures in the machine's memory.
    table[function::change_folder] = &own<&Kernel::change_folder>;
    table[function::create] = &of<&Kernel::file_services, &FileServices::create>;
    table[function::open] = &of<&Kernel::file_services, &FileServices::open>;
    table[function::close] = &of<&Kernel::file_services, &FileServices::close>;
    table[function::read] = &of<&Kernel::file_services, &FileServices::read>;
    table[function::write] = &of<&Kernel::file_services, &FileServices::write>;
    table[function::delete_file] = &of<&Kernel::directories, &DirectoryServices::delete_file>;
    table[function::seek] = &of<&Kernel::file_services, &FileServices::seek>;
    table[function::attributes] = &of<&Kernel::directories, &DirectoryServices::attributes>;
    table[function::device_control] = &of<&Kernel::file_services, &FileServices::device_control>;
    table[function::duplicate] = &of<&Kernel::file_services, &FileServices::duplicate>;
    table[function::force_duplicate] = &of<&Kernel::file_services, &FileServices::force_duplicate>;
    table[function::current_folder] = &of<&Kernel::directories, &DirectoryServices::current_folder>;
    table[function::allocate] = &of_processes<&ProcessServices::allocate>;
    table[function::free] = &of_processes<&ProcessServices::free>;
    table[function::resize] = &of_processes<&ProcessServices::resize>;
    table[function::execute] = &of_processes<&ProcessServices::execute>;
    table[function::exit] = &of_processes<&ProcessServices::terminate>;
    table[function::exit_status] = &of_processes<&ProcessServices::exit_status>;
    table[function::stay_resident] = &of_processes<&ProcessServices::stay_resident>;
    table[function::find_first] = &of<&Kernel::directories, &DirectoryServices::find_first>;
    table[function::find_next] = &of<&Kernel::directories, &DirectoryServices::find_next>;
    table[function::set_psp] = &of_processes<&ProcessServices::set_psp>;
    table[function::get_psp] = &of_processes<&ProcessServices::get_psp>;
    table[function::list_of_lists] = &of<&Kernel::system_services, &SystemServices::list_of_lists>;
    table[function::get_psp_address] = &of_processes<&ProcessServices::get_psp>;
    table[function::get_verify] = &own<&Kernel::get_verify>;
    table[function::rename] = &of<&Kernel::directories, &DirectoryServices::rename>;
    table[function::file_time] = &of<&Kernel::file_services, &FileServices::file_time>;
    table[function::memory_strategy] = &of_processes<&ProcessServices::strategy>;
    table[function::extended_error] = &of<&Kernel::errors, &ExtendedError::report>;
    table[function::create_temporary] = &of<&Kernel::names, &NameServices::create_temporary>;
    table[function::create_new] = &of<&Kernel::file_services, &FileServices::create_new>;
    table[function::lock_region] = &of<&Kernel::file_services, &FileServices::lock_region>;
    table[function::server_call] = &of<&Kernel::system_services, &SystemServices::server_call>;
    table[function::true_name] = &of<&Kernel::names, &NameServices::true_name>;
    table[function::extended_country] =
        &of<&Kernel::system_services, &SystemServices::extended_country>;
    table[function::code_page] = &of<&Kernel::system_services, &SystemServices::code_page>;
    table[function::set_handle_count] =
        &of<&Kernel::file_services, &FileServices::set_handle_count>;
    table[function::commit] = &of<&Kernel::file_services, &FileServices::commit>;
    table[function::commit_file] = &of<&Kernel::file_services, &FileServices::commit>;
    table[function::extended_open] = &of<&Kernel::file_services, &FileServices::extended_open>;
    return table;
}

// constinit makes the compiler refuse a table that would need code at run time, so both are
// complete before any kernel is built and takes their address.
constinit const Dos::Kernel::ServiceTable Dos::Kernel::services = service_table();
constinit const Dos::Kernel::ServiceTable Dos::Kernel::observed_services = observed_table();

// ---- the small functions

void Dos::Kernel::version(Registers& registers) {
    // Whole words: AL the major version, AH the minor.
    registers.ax = std::uint16_t(board.config.dos_minor << 8 | board.config.dos_major);
    // Puts FFh in BH and 0 in BL. For a DOS set to 6.22, the line above gives AX = 1606h: minor
    // version 16h in AH, major version 06h in AL.
    registers.bx = std::uint16_t(oem_microsoft << 8);
    registers.cx = 0;
}

// Changes the vector without any check of the address, so a program can put its own routine in
// front of DOS's handlers, interrupt 21h included.
void Dos::Kernel::set_vector(Registers& registers) {
    board.set_vector(registers.al(), FarPtr{registers.ds, registers.dx});
}

void Dos::Kernel::get_vector(Registers& registers) {
    const FarPtr address = board.vector(registers.al());
    registers.es = address.segment;
    registers.bx = address.offset;
}

void Dos::Kernel::get_date(Registers& registers) {
    const DosDate date = calendar.today();
    registers.cx = std::uint16_t(date.year);
    registers.set_dh(std::uint8_t(date.month));
    registers.set_dl(std::uint8_t(date.day));
    registers.set_al(std::uint8_t(date.weekday));
}

void Dos::Kernel::set_date(Registers& registers) {
    // The calendar decides whether the date is valid; its verdict is passed on in AL alone, and
    // neither carry nor the recorded error changes.
    const bool set = calendar.set_date(registers.cx, registers.dh(), registers.dl());
    registers.set_al(set ? 0 : date_or_time_refused);
}

void Dos::Kernel::get_time(Registers& registers) {
    const DosTime time = calendar.now();
    registers.set_ch(std::uint8_t(time.hours));
    registers.set_cl(std::uint8_t(time.minutes));
    registers.set_dh(std::uint8_t(time.seconds));
    registers.set_dl(std::uint8_t(time.hundredths));
}

void Dos::Kernel::set_time(Registers& registers) {
    const bool set =
        calendar.set_time(DosTime{registers.ch(), registers.cl(), registers.dh(), registers.dl()});
    registers.set_al(set ? 0 : date_or_time_refused);
}

// Picks the subfunction by AL. Those that are known leave AL as it was, so FFh in AL on return
// marks one that does not exist.
void Dos::Kernel::break_and_boot(Registers& registers) {
    switch (registers.al()) {
    case break_function::get: registers.set_dl(state.break_checking ? 1 : 0); return;
    case break_function::set: state.break_checking = registers.dl() != 0; return;
    case break_function::exchange: {
        // The old state must be saved before DL is read into it, because DL carries the new value
        // in and the old one out.
        const bool was = state.break_checking;
        state.break_checking = registers.dl() != 0;
        registers.set_dl(was ? 1 : 0);
        return;
    }
    case break_function::boot_drive: registers.set_dl(boot_drive_number); return;
    case break_function::true_version:
        // The order is the same as in AX of function 30h: major version in the low byte, minor in
        // the high one.
        registers.set_bl(board.config.dos_major);
        registers.set_bh(board.config.dos_minor);
        registers.dx = 0;
        return;
    default: registers.set_al(invalid_subfunction);
    }
}

void Dos::Kernel::switch_character(Registers& registers) {
    switch (registers.al()) {
    case switch_function::get:
        registers.set_dl(switch_character_value);
        registers.set_al(0);
        return;
    // Accepts the call but keeps nothing, so the subfunction above goes on answering with a slash.
    case switch_function::set: registers.set_al(0); return;
    default: registers.set_al(invalid_subfunction);
    }
}

void Dos::Kernel::set_verify(Registers& registers) {
    // Any value other than 0 switches the flag on, and get_verify gives it back as exactly 1.
    state.verify = registers.al() != 0;
}

void Dos::Kernel::get_verify(Registers& registers) {
    registers.set_al(state.verify ? 1 : 0);
}

// Tells the board which function was asked for, and then fails the call as an invalid function, so
// the program can carry on and handle the error.
void Dos::Kernel::unknown(Registers& registers) {
    board.report_unsupported(service_name(vector::dos, registers.ah()));
    errors.fail(registers, DosError::invalid_function);
}

void Dos::Kernel::null_function(Registers& registers) {
    registers.set_al(0);
}

void Dos::Kernel::change_folder(Registers& registers) {
    directories.change_folder(registers);
    // Runs after the folder call whatever its outcome. When the change was refused, the same
    // folders are written again, so the result need not be looked at here.
    system_services.write_current_folders();
}

// ---- the outside

Dos::Dos(Board& board) : kernel_(std::make_unique<Kernel>(board)) {}

// Defined here, where the kernel is a complete type, because the unique pointer has to be able to
// destroy it.
Dos::~Dos() = default;

// The program is handed over for good, and the result is the exit code that the process services
// return.
std::uint8_t Dos::run_root(std::unique_ptr<Program> program, std::string_view dos_path,
                           std::string_view command_tail) {
    return kernel_->processes->run_root(std::move(program), dos_path, command_tail);
}

void Dos::set_program_loader(ProgramLoader loader) {
    kernel_->processes->set_loader(std::move(loader));
}

// Fills in the letter and the folder and leaves the rest of the description at its defaults, then
// takes the same path as the full form below.
void Dos::insert_disk(char letter, const std::filesystem::path& host_folder) {
    DriveSpec disk;
    disk.letter = letter;
    disk.host_folder = host_folder;
    insert_disk(disk);
}

void Dos::insert_disk(const DriveSpec& disk) {
    kernel_->drives.insert_disk(disk);
    // A new disk can change which folder is current on its drive, so the structures in memory are
    // written again after the table has changed, not before.
    kernel_->system_services.write_current_folders();
}

void Dos::eject(char letter) {
    kernel_->drives.eject(letter);
    // Needed for the same reason as after an insertion: the drive table has changed, and programs
    // read the copy in memory.
    kernel_->system_services.write_current_folders();
}

DosError Dos::last_error() const {
    // Gives the most recently recorded error, which a later successful call does not by itself
    // replace.
    return kernel_->errors.last().code;
}

// The reference points into the kernel and is valid only as long as this object lives. Inserting
// or ejecting through it skips the rewriting of the current folder structures that the methods
// above do.
drives::DriveTable& Dos::drives() {
    return kernel_->drives;
}

// Returns a copy of what was read at start; a CONFIG.SYS changed since then has no effect on it.
dos::SystemSettings Dos::settings() const {
    return kernel_->settings;
}

bool Dos::replacing_a_file() const {
    return kernel_->files.replacing_a_file();
}

} // namespace pc
