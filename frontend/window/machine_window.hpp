#pragma once
// The machine's display in a window of the host's desktop (SDL2, loaded when the window opens):
// the adapter's own pixels as the picture painter draws them, each dot an integer number of the
// host's pixels (the scale), the picture's aspect kept in full screen (Alt-Enter), and what the
// host's keyboard and mouse do in the window. The host key (Ctrl-]) and closing the window are
// the driver's; the host menu is drawn over the machine's picture.
#include "frontend/menu_screen.hpp"
#include "frontend/window/sdl_video.hpp"
#include "pc/video/screen_picture.hpp"

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace frontend {

// A key of the host keyboard going down (again, while held) or up.
struct WindowKey {
    SDL_Scancode key;
    bool released = false;
};
// The pointer at a pixel of the picture, or a button changed there.
struct WindowMouse {
    int x;
    int y;
    std::optional<pc::MouseDriver::Button> button;
    bool pressed = false;
};
struct WindowClosed {};
using WindowInput = std::variant<WindowKey, WindowMouse, HostMenuRequest, WindowClosed>;

class MachineWindow final : public MenuScreen {
  public:
    // Opens the window, its title given; BadOption when SDL2 cannot be loaded or there is no
    // display to open it on.
    MachineWindow(const std::string& title, int scale);
    ~MachineWindow();
    MachineWindow(const MachineWindow&) = delete;
    MachineWindow& operator=(const MachineWindow&) = delete;

    // Shows the picture; a picture of another size resizes the window.
    void show(const pc::Picture& picture);
    // What happened in the window since the last call, without waiting.
    std::optional<WindowInput> poll();
    // Waits at most `milliseconds` for something to happen in the window.
    std::optional<WindowInput> wait(int milliseconds);

    // While captured, the pointer stays in the window and the host's pointer is hidden.
    void capture_mouse(bool captured);
    bool mouse_captured() const { return mouse_captured_; }

    void draw_menu(const std::string& title, const std::vector<std::string>& lines,
                   std::size_t selected) override;
    void redraw() override;
    // Closing the window meanwhile quits the run.
    std::optional<TerminalInput> wait_for(int milliseconds) override;

  private:
    void open(const std::string& title);
    void present(const pc::Picture& picture);
    void fit_to(const pc::Picture& picture);
    std::optional<WindowInput> translate(const SDL_Event& event);
    std::optional<WindowInput> key_event(const SDL_KeyboardEvent& event);
    std::optional<TerminalInput> menu_input(const SDL_Event& event);
    void toggle_full_screen();
    void release_held_keys();
    std::optional<WindowInput> next_event(int milliseconds);

    std::unique_ptr<SdlVideo> sdl_;
    int scale_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0;
    int texture_height_ = 0;
    pc::Picture shown_;
    pc::Picture menu_picture_; // storage reused at every draw of the menu
    std::set<SDL_Scancode> held_;
    std::deque<WindowInput> pending_;
    bool mouse_captured_ = false;
};

} // namespace frontend
