#pragma once
// The printer device (PRN, LPT1 to LPT3, handle 4). Its output goes to the machine's printer
// file, appended, the file being opened at the first byte printed; a machine without a printer
// file prints into nothing, so nothing is written on the host unless asked for.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace pc::dos {

class Printer {
  public:
    explicit Printer(std::optional<std::filesystem::path> file);
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // False when the printer file cannot be opened or written.
    bool print(std::span<const std::uint8_t> bytes);

  private:
    std::optional<std::filesystem::path> file_;
    int descriptor_ = -1;
};

} // namespace pc::dos
