#pragma once
// SDL2's video, events and window, loaded when a window opens, as the sound loads its audio:
// linked, SDL2 would bring some fifty libraries into every start of the programs. Only SDL's
// headers are used at build time.
#include "frontend/sound/shared_library.hpp"

#include <SDL2/SDL.h>
#include <memory>

namespace frontend {

class SdlVideo {
  public:
    // Null when SDL cannot be loaded or lacks one of the functions below.
    static std::unique_ptr<SdlVideo> load(const char* soname = "libSDL2-2.0.so.0");
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    decltype(&SDL_SetHint) set_hint = nullptr;
    decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
    decltype(&SDL_QuitSubSystem) quit_subsystem = nullptr;
    decltype(&SDL_GetError) get_error = nullptr;
    decltype(&SDL_GetCurrentVideoDriver) get_current_video_driver = nullptr;
    decltype(&SDL_CreateWindow) create_window = nullptr;
    decltype(&SDL_DestroyWindow) destroy_window = nullptr;
    decltype(&SDL_SetWindowSize) set_window_size = nullptr;
    decltype(&SDL_SetWindowFullscreen) set_window_fullscreen = nullptr;
    decltype(&SDL_GetWindowFlags) get_window_flags = nullptr;
    decltype(&SDL_SetWindowGrab) set_window_grab = nullptr;
    decltype(&SDL_ShowCursor) show_cursor = nullptr;
    decltype(&SDL_CreateRenderer) create_renderer = nullptr;
    decltype(&SDL_DestroyRenderer) destroy_renderer = nullptr;
    decltype(&SDL_RenderSetLogicalSize) render_set_logical_size = nullptr;
    decltype(&SDL_RenderSetIntegerScale) render_set_integer_scale = nullptr;
    decltype(&SDL_SetRenderDrawColor) set_render_draw_color = nullptr;
    decltype(&SDL_RenderClear) render_clear = nullptr;
    decltype(&SDL_RenderCopy) render_copy = nullptr;
    decltype(&SDL_RenderPresent) render_present = nullptr;
    decltype(&SDL_CreateTexture) create_texture = nullptr;
    decltype(&SDL_DestroyTexture) destroy_texture = nullptr;
    decltype(&SDL_UpdateTexture) update_texture = nullptr;
    decltype(&SDL_PollEvent) poll_event = nullptr;
    decltype(&SDL_WaitEventTimeout) wait_event_timeout = nullptr;

  private:
    explicit SdlVideo(SharedLibrary sdl) : sdl_(std::move(sdl)) {}
    bool resolve_all();

    SharedLibrary sdl_;
};

} // namespace frontend
