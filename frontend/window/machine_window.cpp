/*
 * Puts the machine's pictures on an SDL window and turns SDL's events into input, for the running
 * program or for the host menu. The constructor loads SDL, sets its hints, starts it and opens the
 * window, undoing what it started when a step fails. A picture goes from show() through present()
 * and fit_to() to the texture, and a copy stays in shown_ so that the window can be repainted at
 * any time. While the program runs, poll() and wait() translate events, with pending_ holding
 * inputs that one event produced in number; while the menu is open, wait_for() reads SDL directly.
 */
#include "frontend/window/machine_window.hpp"

#include "frontend/options.hpp"
#include "frontend/stop_reasons.hpp"
#include "frontend/window/menu_picture.hpp"
#include "frontend/window/window_keys.hpp"
#include "pc/core/control_flow.hpp"

namespace frontend {

namespace {

// The VGA's text picture, until the first picture comes.
constexpr int first_width = 720;
constexpr int first_height = 400;
// One byte each for red, green, blue and alpha, to match the texture's RGBA32 format.
constexpr int bytes_per_pixel = 4;
constexpr int show_cursor = 1;
constexpr int hide_cursor = 0;

// Other buttons, such as the side ones, give nothing, and translate() then drops the event.
std::optional<pc::MouseDriver::Button> button_of(std::uint8_t sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return pc::MouseDriver::Button::left;
    case SDL_BUTTON_RIGHT: return pc::MouseDriver::Button::right;
    case SDL_BUTTON_MIDDLE: return pc::MouseDriver::Button::middle;
    default: return std::nullopt;
    }
}

// The scancode names the key's place on the keyboard, so the host key stays put whatever the
// layout; either Ctrl counts.
bool is_host_key(const SDL_KeyboardEvent& event) {
    return event.keysym.scancode == SDL_SCANCODE_RIGHTBRACKET &&
           (event.keysym.mod & KMOD_CTRL) != 0;
}

bool is_full_screen_key(const SDL_KeyboardEvent& event) {
    return event.keysym.scancode == SDL_SCANCODE_RETURN && (event.keysym.mod & KMOD_ALT) != 0;
}

// SDL's drivers that draw where nobody sees it, which it takes when it finds no display.
bool shows_nothing(const char* driver) {
    // A std::string must not be built from a null pointer, and SDL returns null when no video
    // driver is running.
    const std::string name = driver != nullptr ? driver : "";
    return name == "offscreen" || name == "dummy";
}

// SDL reports the close button as a window event and may send SDL_QUIT as well; whichever comes
// first counts.
bool closes(const SDL_Event& event) {
    return event.type == SDL_QUIT ||
           (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
}

} // namespace

MachineWindow::MachineWindow(const std::string& title, int scale) : scale_(scale) {
    sdl_ = SdlVideo::load();
    if (!sdl_) {
        throw BadOption("--window: SDL2 cannot be loaded (Debian's libsdl2-2.0-0 installs it)");
    }
    // The drivers handle the signals themselves.
    sdl_->set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL's own renderer draws into the window's memory: the picture's pixels exactly, at
    // integer scales, without the some thirty threads and the compiler that a software OpenGL
    // brings on a host without a graphics card.
    sdl_->set_hint(SDL_HINT_RENDER_DRIVER, "software");
    sdl_->set_hint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL reads this when a texture is created, so it has to be set before fit_to() makes one.
    sdl_->set_hint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Alt-Tab and the like stay the desktop's, even in full screen.
    sdl_->set_hint(SDL_HINT_GRAB_KEYBOARD, "0");
    if (sdl_->init_subsystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw BadOption(std::string("--window: there is no display to open a window on (") +
                        sdl_->get_error() + ")");
    }
    if (shows_nothing(sdl_->get_current_video_driver())) {
        // The destructor does not run for a constructor that throws, so the started subsystems are
        // stopped here, and again in the catch below.
        sdl_->quit_subsystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw BadOption("--window: there is no display to open a window on (DISPLAY and "
                        "WAYLAND_DISPLAY are not set)");
    }
    try {
        open(title);
    } catch (...) {
        sdl_->quit_subsystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw;
    }
}

void MachineWindow::open(const std::string& title) {
    window_ =
        sdl_->create_window(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                            first_width * scale_, first_height * scale_, SDL_WINDOW_RESIZABLE);
    if (window_ != nullptr) {
        renderer_ = sdl_->create_renderer(window_, -1, 0);
    }
    if (renderer_ == nullptr) {
        // The message is copied first because SDL keeps it in a buffer of its own, which
        // destroying the window could overwrite.
        const std::string error = sdl_->get_error();
        if (window_ != nullptr) {
            sdl_->destroy_window(window_);
        }
        throw BadOption("--window: the window cannot be opened (" + error + ")");
    }
}

// The order matters: destroying a renderer frees its textures too, so the texture goes first, and
// the window it draws into goes after it. sdl_ is a member and so still holds the functions while
// this body runs.
MachineWindow::~MachineWindow() {
    if (texture_ != nullptr) {
        sdl_->destroy_texture(texture_);
    }
    sdl_->destroy_renderer(renderer_);
    sdl_->destroy_window(window_);
    sdl_->quit_subsystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void MachineWindow::show(const pc::Picture& picture) {
    shown_ = picture;
    present(shown_);
}

// Makes the texture match the picture's size and does nothing when it already does, which is the
// usual case from one picture to the next. If creation failed, texture_ is null and the next
// picture tries again.
void MachineWindow::fit_to(const pc::Picture& picture) {
    if (texture_ != nullptr && texture_width_ == picture.width &&
        texture_height_ == picture.height) {
        return;
    }
    if (texture_ != nullptr) {
        sdl_->destroy_texture(texture_);
    }
    texture_ = sdl_->create_texture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                    picture.width, picture.height);
    texture_width_ = picture.width;
    texture_height_ = picture.height;
    // The logical size keeps the picture's aspect and maps the pointer to its pixels.
    sdl_->render_set_logical_size(renderer_, picture.width, picture.height);
    sdl_->render_set_integer_scale(renderer_, SDL_TRUE);
    // In full screen the window keeps the desktop's size; toggle_full_screen() sets the size on
    // the way back. Otherwise a 640 x 480 picture at scale 2 gets a window of 1280 x 960.
    if ((sdl_->get_window_flags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        sdl_->set_window_size(window_, picture.width * scale_, picture.height * scale_);
    }
}

void MachineWindow::present(const pc::Picture& picture) {
    // No texture can be made for an empty picture, so the window stays as it is.
    if (picture.width <= 0 || picture.height <= 0) {
        return;
    }
    fit_to(picture);
    if (texture_ == nullptr) {
        return;
    }
    // The pitch is the bytes from one row to the next: 720 pixels make 2880. The rows must
    // therefore follow each other without gaps.
    sdl_->update_texture(texture_, nullptr, picture.pixels.data(), picture.width * bytes_per_pixel);
    sdl_->set_render_draw_color(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    // Clearing also blackens the bars that aspect and integer scale leave around the picture; SDL
    // does not promise to keep the last frame after a present.
    sdl_->render_clear(renderer_);
    sdl_->render_copy(renderer_, texture_, nullptr, nullptr);
    sdl_->render_present(renderer_);
}

std::optional<WindowInput> MachineWindow::poll() {
    return next_event(0);
}

std::optional<WindowInput> MachineWindow::wait(int milliseconds) {
    return next_event(milliseconds);
}

// Queued inputs go out before SDL is asked again, which keeps their order. With zero milliseconds
// it only polls. A wait can end early with nothing, when the event that ended it was the window's
// own and no other is queued.
std::optional<WindowInput> MachineWindow::next_event(int milliseconds) {
    while (true) {
        if (!pending_.empty()) {
            const WindowInput input = pending_.front();
            pending_.pop_front();
            return input;
        }
        SDL_Event event;
        const int got = milliseconds > 0 ? sdl_->wait_event_timeout(&event, milliseconds)
                                         : sdl_->poll_event(&event);
        if (got == 0) {
            return std::nullopt;
        }
        if (auto input = translate(event)) {
            return input;
        }
        milliseconds = 0; // what came was the window's own: look on without waiting again
    }
}

// Gives nothing when the event is of no interest, was dealt with here, or left its inputs in
// pending_; next_event() then goes round its loop and finds those.
std::optional<WindowInput> MachineWindow::translate(const SDL_Event& event) {
    if (closes(event)) {
        return WindowClosed{};
    }
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return key_event(event.key);
    // With a logical size set, SDL has already turned the position into pixels of the picture.
    case SDL_MOUSEMOTION: return WindowMouse{event.motion.x, event.motion.y, std::nullopt};
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (const auto button = button_of(event.button.button)) {
            return WindowMouse{event.button.x, event.button.y, button,
                               event.type == SDL_MOUSEBUTTONDOWN};
        }
        return std::nullopt;
    case SDL_WINDOWEVENT:
        // Keys let go while another window has the focus may not be reported here, so they are
        // released now and the program sees none stuck.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            release_held_keys();
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            present(shown_);
        }
        return std::nullopt;
    default: return std::nullopt;
    }
}

// Keeps held_ equal to the keys the program believes are down: a press adds one, a release removes
// it. A repeated press leaves the set unchanged but is still passed on, so the program gets the
// host's key repeat.
std::optional<WindowInput> MachineWindow::key_event(const SDL_KeyboardEvent& event) {
    const bool released = event.type == SDL_KEYUP;
    if (!released && is_host_key(event)) {
        // The keys held (Ctrl at least) come up for the program before the menu opens.
        release_held_keys();
        // Queued behind the releases. With only Ctrl held, pending_ becomes Ctrl up, then the menu
        // request, and the callers get them in that order.
        pending_.push_back(HostMenuRequest{});
        return std::nullopt;
    }
    if (!released && is_full_screen_key(event)) {
        // Holding Alt-Enter repeats the press; only the first one toggles, and the repeats are
        // swallowed.
        if (event.repeat == 0) {
            toggle_full_screen();
        }
        return std::nullopt;
    }
    // This also drops the release of a key that release_held_keys() has already let go, or that
    // was pressed while the menu was open.
    if (released && held_.erase(event.keysym.scancode) == 0) {
        return std::nullopt; // its press went to the host (the host key, Alt-Enter)
    }
    if (!released) {
        held_.insert(event.keysym.scancode);
    }
    return WindowKey{event.keysym.scancode, released};
}

void MachineWindow::release_held_keys() {
    for (const SDL_Scancode key : held_) {
        pending_.push_back(WindowKey{key, true});
    }
    held_.clear();
}

void MachineWindow::toggle_full_screen() {
    const bool full = (sdl_->get_window_flags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    sdl_->set_window_fullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The picture may have changed size in full screen, where fit_to() leaves the window alone, so
    // the size is worked out from the current texture.
    if (full) {
        sdl_->set_window_size(window_, texture_width_ * scale_, texture_height_ * scale_);
    }
}

void MachineWindow::capture_mouse(bool captured) {
    // Callers may ask at every step; SDL is called only on a change.
    if (captured == mouse_captured_) {
        return;
    }
    mouse_captured_ = captured;
    sdl_->set_window_grab(window_, captured ? SDL_TRUE : SDL_FALSE);
    sdl_->show_cursor(captured ? hide_cursor : show_cursor);
}

void MachineWindow::draw_menu(const std::string& title, const std::vector<std::string>& lines,
                              std::size_t selected) {
    // The box is drawn into a copy, so shown_ keeps the bare picture: each draw starts without the
    // previous box, and redraw() removes the menu.
    menu_picture_ = shown_;
    draw_menu_box(menu_picture_, title, lines, selected);
    present(menu_picture_);
}

void MachineWindow::redraw() {
    present(shown_);
}

// Takes one event at most. Nothing means either that the time ran out or that the event was of no
// use to the menu, so it can return before the time is up.
std::optional<TerminalInput> MachineWindow::wait_for(int milliseconds) {
    SDL_Event event;
    if (sdl_->wait_event_timeout(&event, milliseconds) == 0) {
        return std::nullopt;
    }
    return menu_input(event);
}

std::optional<TerminalInput> MachineWindow::menu_input(const SDL_Event& event) {
    if (closes(event)) {
        // The menu's input has no value for closing, so the exception leaves the menu and ends the
        // run.
        throw pc::RunStopped{std::string(stop_reason::quit)};
    }
    if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
        // Left to the caller, since presenting shown_ here, as translate() does, would wipe the
        // menu off the window.
        return TerminalResized{};
    }
    if (event.type != SDL_KEYDOWN) {
        return std::nullopt;
    }
    if (is_host_key(event.key)) {
        return HostMenuRequest{};
    }
    // Unlike the host key, this goes by the key's symbol, so it follows the host's keyboard
    // layout.
    const std::string label = menu_label(event.key.keysym.sym);
    if (label.empty()) {
        return std::nullopt;
    }
    return TerminalKey{pc::KeyStroke{}, label};
}

} // namespace frontend
