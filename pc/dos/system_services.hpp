#pragma once
// What DOS tells programs about itself and the country it is set up for: the InDOS flag (34h),
// the list of lists (52h), the country information (38h, 65h), the code page (66h), setting the
// extended error (5D0Ah) and the old way of making a program segment prefix (26h). The tables
// lie in DOS's data segment (dos_data.hpp), where programs read them directly; DOS is set up
// for the United States, country 001, code page 437, as MS-DOS is without COUNTRY=.
#include "pc/dos/dos_context.hpp"

namespace pc::dos {

class SystemServices {
  public:
    explicit SystemServices(DosContext& context);

    void create_prefix(Registers& registers);       // 26h
    void in_dos_address(Registers& registers);      // 34h
    void country_information(Registers& registers); // 38h
    void list_of_lists(Registers& registers);       // 52h
    void server_call(Registers& registers);         // 5Dh (only 0Ah, set the extended error)
    void extended_country(Registers& registers);    // 65h
    void code_page(Registers& registers);           // 66h

    // The current folder structure (one entry a drive letter up to LASTDRIVE, Ralf Brown's
    // interrupt list, table 01643) goes in DOS's own memory, written afresh whenever a current
    // folder may have changed (3Bh, a disk changed) and at each 52h.
    std::size_t current_folders_bytes() const;
    void place_current_folders(FarPtr at);
    void write_current_folders();

  private:
    void write_tables();
    void upper_case_character(Registers& registers);
    void upper_case_text(FarPtr text, std::size_t length, bool till_zero);
    void copy_table_pointer(Registers& registers, std::uint16_t table);
    void copy_general_information(Registers& registers);

    std::uint16_t current_folder_entry_bytes() const;

    DosContext& context_;
    FarPtr current_folders_;
};

// Upper case in code page 437 as the United States' country information gives it.
std::uint8_t country_upper_case(std::uint8_t character);

} // namespace pc::dos
