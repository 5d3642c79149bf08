#pragma once
// DOS handle file calls for the configuration step. Each reports failure (carry set) through its
// result; the data moves through the installer's transfer buffer.
#include "guest/dos_calls.hpp"
#include "setup/data_area.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace setup {

using FileHandle = std::uint16_t;

class DosFiles {
  public:
    DosFiles(guest::Processor& cpu, const DataArea& data);

    std::optional<FileHandle> open_for_reading(std::string_view path);
    // Creates the file, or empties one that exists.
    std::optional<FileHandle> create(std::string_view path);
    // Creates the file; fails when one exists.
    std::optional<FileHandle> create_new(std::string_view path);
    // Up to one transfer buffer of bytes; empty at the end of the file.
    std::optional<std::vector<std::uint8_t>> read(FileHandle handle);
    // True only when every byte was written (fewer means the disk is full).
    bool write(FileHandle handle, std::span<const std::uint8_t> bytes);
    // Moves the file pointer back to the start.
    bool rewind(FileHandle handle);
    // Makes the file end at the file pointer.
    bool end_here(FileHandle handle);
    bool close(FileHandle handle);
    // A message on DOS's standard error, which the drivers repeat on the host's.
    void tell(std::string_view message);
    bool remove(std::string_view path);

    static constexpr std::size_t transfer_size = DataArea::transfer_size;

  private:
    guest::FarPtr put_file_name(guest::FarPtr at, std::string_view path);
    static std::optional<FileHandle> handle_of(guest::DosResult result);

    guest::Dos dos_;
    const DataArea& data_;
};

} // namespace setup
