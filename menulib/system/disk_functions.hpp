#pragma once
// Drives, folders, volume labels and disk figures: CHDIR, CURDIR, CURDRIVE, DISKSPACE,
// DISKSIZE, CLUSTERS, CLUSTSIZE, SECTORS, SECTORSIZE, DRIVESTR, GETVOLUME, ISDIR and ISDRIVE,
// each a short sequence of interrupt 21h calls (25h for ISDRIVE). What a function changes on
// the way (the default drive, a folder, the transfer area) it puts back before it returns.
//
// A drive letter argument names DOS drive (its code with bit 5 cleared) - 64: A: is 1, and the
// character @ is 0, the default drive; nothing checks that it is a letter, so anything else
// gives a number DOS rejects. A path argument starts after its leading blanks and ends at the
// first blank after them.
#include "guest/dos_calls.hpp"
#include "menulib/system/error_recorder.hpp"
#include "runtime/extend.hpp"
#include "runtime/symbol_table.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace menulib {

class DiskFunctions {
  public:
    DiskFunctions(guest::Processor& cpu, ErrorRecorder& errors) : dos_(cpu), errors_(errors) {}

    void bind(runtime::SymbolTable& symbols);

    void chdir(runtime::CallContext& call);
    void curdir(runtime::CallContext& call);
    void curdrive(runtime::CallContext& call);
    void diskspace(runtime::CallContext& call);
    void disksize(runtime::CallContext& call);
    void clusters(runtime::CallContext& call);
    void clustsize(runtime::CallContext& call);
    void sectors(runtime::CallContext& call);
    void sectorsize(runtime::CallContext& call);
    void drivestr(runtime::CallContext& call);
    void getvolume(runtime::CallContext& call);
    void isdir(runtime::CallContext& call);
    void isdrive(runtime::CallContext& call);

  private:
    using Figure = std::uint32_t (*)(const guest::DiskSpace& space);
    // A figure of function 36h for the drive, or -1 (code 21 recorded for a recording figure).
    enum class OnFailure { record, stay_silent };
    void report_figure(runtime::CallContext& call, std::uint8_t drive_number, Figure figure,
                       OnFailure on_failure);
    char default_drive_letter();
    // "C:\DATA": the drive's current folder with its letter, or nothing with DOS's error.
    std::optional<std::string> current_folder(runtime::Runtime& runtime, std::uint8_t drive_number,
                                              char letter);
    std::optional<std::string> volume_label(runtime::Runtime& runtime, std::uint8_t drive_number);
    // 3Bh; DOS's error or 0.
    std::uint16_t change_folder(runtime::Runtime& runtime, std::string_view path);

    guest::Dos dos_;
    ErrorRecorder& errors_;
};

} // namespace menulib
