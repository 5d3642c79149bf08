#pragma once
// The constant catalogue of the suite: the archive search list and the module installation table.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

struct Colours {
    int foreground;
    int background;
};

struct ModuleEntry {
    std::string_view archive;
    std::string_view directory;
    std::string_view check_file; // from the root of the target drive
    Colours colours;
    std::string_view directory_command;
    std::span<const std::string_view> commands;
};

inline constexpr std::size_t search_list_length = 34;
inline constexpr std::size_t search_positions_on_drive_screen = 17;
inline constexpr std::string_view source_drive = "A:";

// The archive names in the order the scan tries them.
inline constexpr std::array<std::string_view, search_list_length> archive_search_list{
    "WENKIE.EXE", "WENKPE.EXE",   "WENKAE.EXE", "WENKVE.EXE", "WENKOE.EXE", "WENKBE.EXE",
    "WENKQE.EXE", "WENKEE.EXE",   "WENKME.EXE", "WENKCK.EXE", "WENKUE.EXE", "WENKXE.EXE",
    "WENKRE.EXE", "WENKIDE.EXE",  "WENKGE.EXE", "WENKLE.EXE", "WENKWE.EXE", "WENKYE.EXE",
    "WENKCE.EXE", "WENKSCRN.EXE", "WENK39.EXE", "WENKPD.EXE", "WENKVD.EXE", "WENKDE.EXE",
    "WENKPS.EXE", "WENKAD.EXE",   "WENKGD.EXE", "WENKZE.EXE", "WENKRD.EXE", "WENKSM.EXE",
    "WENKWD.EXE", "WENKTE.EXE",   "WENKTD.EXE", "WENKSE.EXE",
};

// The program files the installation table runs that are module archives: the search list and
// the system files' second archive, WENKNEW.
std::vector<std::string> module_archive_names();

// The entry for an archive path ("A:" and a name), compared whole and exactly; null for a name
// with no entry.
const ModuleEntry* find_module_entry(std::string_view archive_path);

} // namespace setup
