#pragma once
// The drivers' own menu (Ctrl-]), in the terminal or the window: which of the --disks folders is
// in drive A:, eject the disk, end the running program (one that loops forever, which Ctrl-Break
// would not stop), or quit the run.
#include "frontend/menu_screen.hpp"
#include "frontend/signal_watch.hpp"
#include "pc/dos/dos.hpp"

#include <filesystem>
#include <optional>
#include <vector>

namespace frontend {

class DiskMenu {
  public:
    // Without a drive A: the menu only ends the program or quits.
    DiskMenu(bool has_drive_a, std::vector<std::filesystem::path> folders,
             std::optional<std::filesystem::path> inserted);

    // Shows the menu until a choice is made or Esc closes it. Quit, and the signals that end a
    // run, throw pc::RunStopped; ending the program throws pc::ProgramTerminated, which DOS
    // catches where it started the program.
    void run(MenuScreen& display, pc::Dos& dos, const SignalWatch& signals);

  private:
    enum class Action { insert, eject, end_program, quit, back };
    struct Entry {
        std::string text;
        Action action;
        std::size_t folder = 0;
    };

    std::vector<Entry> entries() const;
    std::optional<std::size_t> shortcut(const std::vector<Entry>& entries,
                                        const std::string& label) const;
    void choose(const Entry& entry, pc::Dos& dos);

    bool has_drive_a_;
    std::vector<std::filesystem::path> folders_;
    std::optional<std::size_t> inserted_;
};

} // namespace frontend
