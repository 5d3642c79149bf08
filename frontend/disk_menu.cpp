/*
 * Runs the menu for drive A: as a loop of its own that holds the caller until it is closed. run
 * builds the entries once, turns each key into an index into them and hands the chosen entry to
 * choose, which acts on DOS or throws to end the program or the run. inserted_ is an index into
 * folders_ and has to follow what DOS was told is in the drive, since the mark and the first
 * selection come from it.
 */
#include "frontend/disk_menu.hpp"

#include "frontend/stop_reasons.hpp"
#include "pc/core/control_flow.hpp"

#include <algorithm>

namespace frontend {

namespace {

constexpr char disk_drive = 'A';
// Only the digits 1 to 9 are keys. A tenth folder is listed without a number and is reached with
// the arrows.
constexpr std::size_t numbered_folders = 9;
constexpr const char* menu_title = "Drive A:";
// How long the menu waits for a key before it looks for signals again.
constexpr int signal_check_milliseconds = 100;
// What the parent of a program ended from the menu learns from 4Dh, as for a program that failed.
constexpr std::uint8_t ended_from_menu_exit_code = 1;

} // namespace

DiskMenu::DiskMenu(bool has_drive_a, std::vector<std::filesystem::path> folders,
                   std::optional<std::filesystem::path> inserted)
    : has_drive_a_(has_drive_a), folders_(std::move(folders)) {
    if (!has_drive_a_) {
        // With no folders left no digit matches anything, and the inserted folder is ignored.
        folders_.clear();
        return;
    }
    if (!inserted) {
        return;
    }
    const auto found = std::find(folders_.begin(), folders_.end(), *inserted);
    if (found == folders_.end()) {
        // An inserted folder that is not in the list goes first and moves the others down: X and Y
        // with Z inserted become Z, X, Y, and key 1 means Z. Paths are compared as text, so two
        // spellings of one folder count as two.
        folders_.insert(folders_.begin(), *inserted);
        inserted_ = 0;
    } else {
        inserted_ = std::size_t(found - folders_.begin());
    }
}

// The folders must come first: shortcut returns a folder's number as an index into this list.
std::vector<DiskMenu::Entry> DiskMenu::entries() const {
    std::vector<Entry> list;
    for (std::size_t index = 0; index < folders_.size(); ++index) {
        const std::string key = index < numbered_folders ? std::to_string(index + 1) : " ";
        const std::string mark = inserted_ == index ? "  (in the drive)" : "";
        // A path that ends in a separator has an empty filename, so the whole path is shown.
        const std::string name = folders_[index].filename().empty()
                                     ? folders_[index].string()
                                     : folders_[index].filename().string();
        list.push_back({key + "  " + name + mark, Action::insert, index});
    }
    if (has_drive_a_) {
        list.push_back({"E  Eject the disk", Action::eject});
    }
    list.push_back({"K  End the running program", Action::end_program});
    list.push_back({"Q  Quit", Action::quit});
    list.push_back({"Esc  Back to the program", Action::back});
    return list;
}

std::optional<std::size_t> DiskMenu::shortcut(const std::vector<Entry>& list,
                                              const std::string& label) const {
    const auto entry_with = [&](Action action) {
        // An action that is not listed would give list.size(), which is no valid entry. That is
        // why the eject key is tested together with has_drive_a_; the other three actions are
        // always listed.
        const auto found = std::find_if(list.begin(), list.end(),
                                        [action](const Entry& e) { return e.action == action; });
        return std::size_t(found - list.begin());
    };
    if ((label == "e" || label == "E") && has_drive_a_) {
        return entry_with(Action::eject);
    }
    if (label == "k" || label == "K") {
        return entry_with(Action::end_program);
    }
    if (label == "q" || label == "Q") {
        return entry_with(Action::quit);
    }
    if (label == "<Esc>") {
        return entry_with(Action::back);
    }
    if (label.size() == 1 && label[0] >= '1' && label[0] <= '9') {
        // Key "3" gives index 2; a digit beyond the last folder chooses nothing.
        const std::size_t folder = std::size_t(label[0] - '1');
        if (folder < folders_.size()) {
            return folder;
        }
    }
    return std::nullopt;
}

void DiskMenu::run(MenuScreen& display, pc::Dos& dos, const SignalWatch& signals) {
    const std::vector<Entry> list = entries();
    std::vector<std::string> texts;
    for (const Entry& entry : list) {
        texts.push_back(entry.text);
    }
    std::size_t selected = inserted_.value_or(0);
    while (true) {
        display.draw_menu(menu_title, texts, selected);
        const auto input = display.wait_for(signal_check_milliseconds);
        // Runs after each wait, with or without a key, so a signal that ends the run is noticed
        // while nobody types.
        signals.check(dos);
        if (input && std::holds_alternative<HostMenuRequest>(*input)) {
            return;
        }
        if (input && std::holds_alternative<TerminalResized>(*input)) {
            display.redraw();
            continue;
        }
        const auto* key = input ? std::get_if<TerminalKey>(&*input) : nullptr;
        if (key == nullptr) {
            continue;
        }
        if (key->label == "<Up>") {
            // Both directions wrap around. The list has at least three entries, so the modulus
            // below is never zero.
            selected = selected == 0 ? list.size() - 1 : selected - 1;
        } else if (key->label == "<Down>") {
            selected = (selected + 1) % list.size();
        } else if (const auto chosen = key->label == "<Enter>" ? std::optional(selected)
                                                               : shortcut(list, key->label)) {
            choose(list[*chosen], dos);
            return;
        }
    }
}

void DiskMenu::choose(const Entry& entry, pc::Dos& dos) {
    switch (entry.action) {
    case Action::insert:
        // DOS is told first: if this throws, inserted_ still names the earlier folder.
        dos.insert_disk(disk_drive, folders_[entry.folder]);
        inserted_ = entry.folder;
        break;
    case Action::eject:
        dos.eject(disk_drive);
        inserted_.reset();
        break;
    // This and the quit below leave run by exception, so nothing after choose is carried out.
    case Action::end_program: throw pc::ProgramTerminated{ended_from_menu_exit_code};
    case Action::quit: throw pc::RunStopped{std::string(stop_reason::quit)};
    case Action::back: break;
    }
}

} // namespace frontend
