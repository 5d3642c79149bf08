#pragma once
// The folder and directory-entry functions of interrupt 21h: make, remove and change folders,
// the current folder, delete, rename, attributes, and the searches by name pattern (functions
// 4Eh/4Fh with the disk transfer area, 11h/12h with a file control block; the latter also find
// the volume label).
//
// A search lists its folder in a fixed order, by name (with "." and ".." first in a subfolder
// and the volume label first in the root), so every run sees the same order. What 4Fh needs to
// go on is kept, as in DOS, in the first 21 bytes of the transfer area (or in the FCB): the
// drive, the packed pattern, the search attributes, the next entry's number and the number of
// the searched folder in a table DOS keeps.
#include "pc/dos/dos_context.hpp"

#include <vector>

namespace pc::dos {

class DirectoryServices {
  public:
    explicit DirectoryServices(DosContext& context);

    void make_folder(Registers& registers);    // 39h
    void remove_folder(Registers& registers);  // 3Ah
    void change_folder(Registers& registers);  // 3Bh
    void delete_file(Registers& registers);    // 41h
    void attributes(Registers& registers);     // 43h
    void current_folder(Registers& registers); // 47h
    void find_first(Registers& registers);     // 4Eh
    void find_next(Registers& registers);      // 4Fh
    void rename(Registers& registers);         // 56h
    void find_first_fcb(Registers& registers); // 11h
    void find_next_fcb(Registers& registers);  // 12h

    // The work of 41h and 56h, for the file control block functions that name files by
    // pattern.
    DosError erase(std::string_view text);
    DosError rename_path(std::string_view from, std::string_view to);

    struct Candidate {
        drives::PackedName packed;
        std::string name;
        std::uint8_t attributes = 0;
        drives::DosStamp stamp;
        std::uint32_t size = 0;
    };

  private:
    struct SearchState {
        std::uint8_t drive = 0; // 1 for A:
        drives::PackedName pattern{};
        std::uint8_t attributes = 0;
        std::uint16_t next = 0;
        std::uint16_t folder = 0; // 1 + its place in searched_folders_
    };
    struct SearchedFolder {
        char drive;
        std::vector<std::string> components;
    };

    using PathCall = DosError (DirectoryServices::*)(std::string_view text);
    // The functions that take only the path at DS:DX and answer with carry and AX.
    void answer_path_call(Registers& registers, PathCall call);

    DosError make(std::string_view text);
    DosError remove(std::string_view text);
    DosError change(std::string_view text);
    Expected<std::uint16_t> attributes_of(std::string_view text, bool set, std::uint16_t value);

    std::uint16_t folder_number(char drive, const std::vector<std::string>& components);
    Expected<SearchState> start_search(std::string_view text, std::uint8_t attributes);
    // The next match of a search, which moves on; nothing when no entry is left.
    Expected<Candidate> next_match(SearchState& state);
    const std::vector<Candidate>& candidates(drives::Drive& drive, std::uint16_t folder);

    SearchState read_state(FarPtr at) const;
    void write_state(FarPtr at, const SearchState& state);
    void write_found(FarPtr transfer_area, const Candidate& found);
    void write_fcb_found(FarPtr transfer_area, bool extended, std::uint8_t drive,
                         const Candidate& found);

    DosContext& context_;
    std::vector<SearchedFolder> searched_folders_;
    struct Listing {
        std::uint16_t folder = 0;
        std::uint32_t disk = 0;
        std::uint64_t changes = 0;
        std::vector<Candidate> entries;
    } listing_;
};

} // namespace pc::dos
