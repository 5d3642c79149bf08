#pragma once
// What the host reports to a driver (keys, the mouse, the host key, a size change), and the
// screen that the host menu (Ctrl-]) draws itself on and reads its keys from: the terminal or
// the window.
#include "frontend/terminal_keys.hpp"
#include "pc/input/mouse_driver.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace frontend {

struct HostMenuRequest {};
struct TerminalResized {};
struct MouseReport {
    int column;
    int row;
    std::optional<pc::MouseDriver::Button> button; // the one that changed, if any
    bool pressed = false;
};
using TerminalInput = std::variant<TerminalKey, MouseReport, HostMenuRequest, TerminalResized>;

class MenuScreen {
  public:
    // Boxed lines over the machine's screen, the selected one highlighted.
    virtual void draw_menu(const std::string& title, const std::vector<std::string>& lines,
                           std::size_t selected) = 0;
    // Shows the machine's last screen again, as after a size change.
    virtual void redraw() = 0;
    // Waits at most `milliseconds` for the host to report something; the menu reads the keys'
    // labels.
    virtual std::optional<TerminalInput> wait_for(int milliseconds) = 0;

  protected:
    ~MenuScreen() = default;
};

} // namespace frontend
