#pragma once
// The file control block functions of interrupt 21h, for programs written before handles:
// open, close, create (0Fh, 10h, 16h), delete and rename by pattern (13h, 17h), sequential and
// random records (14h, 15h, 21h, 22h, 27h, 28h), the file size in records (23h) and the random
// record from the current one (24h). Records move between the file and the disk transfer area.
//
// As in DOS 3 and later, an open FCB is an entry of the system file table: its number is kept in
// the FCB's reserved byte at 18h. Each call reaches the file through the handle functions, on a
// handle of the current program lent for the call (so a program with all 20 handles in use
// gets "no file" from its FCBs too), which keeps every rule of the handle functions: sharing,
// write protection, full disks, the drives' timing.
#include "pc/dos/directory_services.hpp"
#include "pc/dos/dos_context.hpp"
#include "pc/dos/file_services.hpp"

#include <vector>

namespace pc::dos {

class FcbServices {
  public:
    FcbServices(DosContext& context, FileServices& files, DirectoryServices& directories);

    void open(Registers& registers);               // 0Fh
    void close(Registers& registers);              // 10h
    void delete_files(Registers& registers);       // 13h
    void read_sequential(Registers& registers);    // 14h
    void write_sequential(Registers& registers);   // 15h
    void create(Registers& registers);             // 16h
    void rename(Registers& registers);             // 17h
    void read_random(Registers& registers);        // 21h
    void write_random(Registers& registers);       // 22h
    void file_size(Registers& registers);          // 23h
    void set_random_record(Registers& registers);  // 24h
    void read_random_block(Registers& registers);  // 27h
    void write_random_block(Registers& registers); // 28h

  private:
    // The normal FCB at DS:DX, past an extended FCB's header.
    struct Block {
        FarPtr body;
        bool extended = false;
        std::uint8_t attributes = 0;
    };
    class LentHandle;
    enum class Direction { read, write };

    Block block_at(const Registers& registers) const;
    Expected<std::string> path_of(const Block& block) const;
    void hold_open_file(const Block& block, std::uint16_t handle);
    void fill_opened(const Block& block, std::uint16_t handle);
    std::optional<std::uint8_t> file_entry(const Block& block) const;
    std::uint16_t record_size(const Block& block) const;
    std::uint32_t current_record(const Block& block) const;
    void set_current_record(const Block& block, std::uint32_t record);
    std::uint32_t random_record(const Block& block) const;
    void set_random_record(const Block& block, std::uint32_t record);
    // Moves `count` records at `record`; the FCB answer in AL and the records moved.
    std::pair<std::uint8_t, std::uint16_t> transfer(const Block& block, Direction direction,
                                                    std::uint32_t record, std::uint16_t count);
    std::pair<std::uint8_t, std::uint16_t> read_answer(FarPtr area, std::uint16_t moved,
                                                       std::uint16_t size, std::uint16_t fitting,
                                                       std::uint16_t count);
    void seek_to(const LentHandle& handle, std::uint32_t position);
    std::uint16_t move_bytes(const LentHandle& handle, Direction direction, FarPtr area,
                             std::uint16_t bytes);
    std::uint8_t transfer_records(Registers& registers, Direction direction);
    void update_size(const Block& block, LentHandle& handle);
    std::vector<drives::PackedName> matches(const Block& block);

    DosContext& context_;
    FileServices& files_;
    DirectoryServices& directories_;
};

} // namespace pc::dos
