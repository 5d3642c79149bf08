/*
 * Builds a machine's drives from its description and finds them by letter or number. The
 * constructor fills an array with one slot for each letter, where null means no such drive;
 * lookups pass that null to the caller, whereas disk changes go through a check that throws unless
 * the letter is a floppy drive. The table owns the drives, so pointers it hands out last no longer
 * than it does.
 */
#include "pc/drives/drive_table.hpp"

#include <stdexcept>

namespace pc::drives {

namespace {

constexpr char first_letter = 'A';
constexpr char last_letter = 'Z';
constexpr char first_fixed_letter = 'C';
constexpr std::uint8_t default_letter_count = 5;
constexpr int floppy_letters = 2; // A: and B:

// Needs a letter that passed is_drive_letter: one below A would wrap to a huge index.
std::size_t slot_of(char letter) {
    return std::size_t(letter - first_letter);
}

bool is_drive_letter(char letter) {
    return letter >= first_letter && letter <= last_letter;
}

std::string name_of(char letter) {
    return std::string(1, letter) + ":";
}

} // namespace

bool is_floppy_letter(char letter) {
    return letter == 'A' || letter == 'B';
}

DriveTable::DriveTable(const MachineConfig& config) {
    for (int i = 0; i < config.floppy_drives && i < floppy_letters; ++i) {
        drives_[std::size_t(i)] =
            std::make_unique<Drive>(char(first_letter + i), MediaKind::floppy);
    }
    // A filled slot cannot show a repeat, since the loop above may already have made A: or B:;
    // this array records only what the description has named.
    std::array<bool, drive_letters> described{};
    for (const auto& described_drive : config.drives) {
        if (!is_drive_letter(described_drive.letter)) {
            throw std::invalid_argument(std::string("no drive letter ") + described_drive.letter);
        }
        if (described[slot_of(described_drive.letter)]) {
            throw std::invalid_argument("drive " + name_of(described_drive.letter) +
                                        " described twice");
        }
        described[slot_of(described_drive.letter)] = true;
        auto& slot = drives_[slot_of(described_drive.letter)];
        if (!slot) {
            const auto kind =
                is_floppy_letter(described_drive.letter) ? MediaKind::floppy : MediaKind::fixed;
            slot = std::make_unique<Drive>(described_drive.letter, kind);
        }
        // Only a floppy drive may be empty, since insert takes a missing folder as an eject.
        if (slot->kind() == MediaKind::fixed && !described_drive.host_folder) {
            throw std::invalid_argument("fixed drive " + name_of(described_drive.letter) +
                                        " needs a folder");
        }
        slot->insert(described_drive);
    }
    current_ = config.current_drive;
    // If the wanted drive is absent, C: is tried and then A:; with neither present current_ keeps
    // the described letter, and drive(current_) gives null.
    if (!drive(current_)) {
        const char fallbacks[] = {first_fixed_letter, first_letter};
        for (const char letter : fallbacks) {
            if (drive(letter)) {
                current_ = letter;
                break;
            }
        }
    }
}

Drive* DriveTable::drive(char letter) {
    return is_drive_letter(letter) ? drives_[slot_of(letter)].get() : nullptr;
}

const Drive* DriveTable::drive(char letter) const {
    return is_drive_letter(letter) ? drives_[slot_of(letter)].get() : nullptr;
}

Drive* DriveTable::drive_at(std::uint8_t index) {
    return index < drive_letters ? drives_[index].get() : nullptr;
}

// Slot i counts as i + 1 letters, so C: alone gives max(5, 3) = 5, while a drive G: in slot 6
// gives 7, gaps included.
std::uint8_t DriveTable::letter_count() const {
    std::uint8_t count = default_letter_count;
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (drives_[i]) {
            count = std::max(count, std::uint8_t(i + 1));
        }
    }
    return count;
}

Drive& DriveTable::floppy(char letter) {
    Drive* found = drive(letter);
    if (!found || found->kind() != MediaKind::floppy) {
        throw std::invalid_argument(name_of(letter) + " is not a floppy drive of this machine");
    }
    return *found;
}

void DriveTable::insert_disk(const DriveSpec& disk) {
    floppy(disk.letter).insert(disk);
}

void DriveTable::eject(char letter) {
    floppy(letter).eject();
}

} // namespace pc::drives
