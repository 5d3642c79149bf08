#pragma once
// The name functions of interrupt 21h: parsing a file name into a file control block (29h), the
// full name of a path (60h) and creating a file under a name DOS makes up (5Ah).
#include "pc/dos/dos_context.hpp"
#include "pc/dos/file_services.hpp"

namespace pc::dos {

class NameServices {
  public:
    NameServices(DosContext& context, FileServices& files);

    void parse_name(Registers& registers);       // 29h
    void create_temporary(Registers& registers); // 5Ah
    void true_name(Registers& registers);        // 60h

  private:
    struct Parsed;
    Parsed parse_at(FarPtr text, std::uint8_t options) const;
    void write_parsed(FarPtr fcb, const Parsed& parsed, std::uint8_t options);
    std::string made_up_name();

    DosContext& context_;
    FileServices& files_;
    std::uint32_t names_made_ = 0;
};

} // namespace pc::dos
