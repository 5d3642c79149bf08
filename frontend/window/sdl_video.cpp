/*
 * Loads the SDL2 library at run time and fills SdlVideo's function pointers from it. load() opens
 * the library, moves it into a new object and has resolve_all() look up each function, handing the
 * object out only when all were found. Callers thus need one null check and none for each
 * function.
 */
#include "frontend/window/sdl_video.hpp"

namespace frontend {

std::unique_ptr<SdlVideo> SdlVideo::load(const char* soname) {
    std::optional<SharedLibrary> sdl = SharedLibrary::open(soname);
    if (!sdl) {
        return nullptr;
    }
    // The library moves into the object, so the handle lives as long as the pointers into it. The
    // constructor is private, which is why std::make_unique cannot be used.
    std::unique_ptr<SdlVideo> video(new SdlVideo(std::move(*sdl)));
    if (!video->resolve_all()) {
        return nullptr;
    }
    return video;
}

// Stops at the first name that is missing and leaves the later pointers null. A function added to
// the class needs its line here too, or its pointer stays null while load() still succeeds.
bool SdlVideo::resolve_all() {
    return sdl_.resolve("SDL_SetHint", set_hint) &&
           sdl_.resolve("SDL_InitSubSystem", init_subsystem) &&
           sdl_.resolve("SDL_QuitSubSystem", quit_subsystem) &&
           sdl_.resolve("SDL_GetError", get_error) &&
           sdl_.resolve("SDL_GetCurrentVideoDriver", get_current_video_driver) &&
           sdl_.resolve("SDL_CreateWindow", create_window) &&
           sdl_.resolve("SDL_DestroyWindow", destroy_window) &&
           sdl_.resolve("SDL_SetWindowSize", set_window_size) &&
           sdl_.resolve("SDL_SetWindowFullscreen", set_window_fullscreen) &&
           sdl_.resolve("SDL_GetWindowFlags", get_window_flags) &&
           sdl_.resolve("SDL_SetWindowGrab", set_window_grab) &&
           sdl_.resolve("SDL_ShowCursor", show_cursor) &&
           sdl_.resolve("SDL_CreateRenderer", create_renderer) &&
           sdl_.resolve("SDL_DestroyRenderer", destroy_renderer) &&
           sdl_.resolve("SDL_RenderSetLogicalSize", render_set_logical_size) &&
           sdl_.resolve("SDL_RenderSetIntegerScale", render_set_integer_scale) &&
           sdl_.resolve("SDL_SetRenderDrawColor", set_render_draw_color) &&
           sdl_.resolve("SDL_RenderClear", render_clear) &&
           sdl_.resolve("SDL_RenderCopy", render_copy) &&
           sdl_.resolve("SDL_RenderPresent", render_present) &&
           sdl_.resolve("SDL_CreateTexture", create_texture) &&
           sdl_.resolve("SDL_DestroyTexture", destroy_texture) &&
           sdl_.resolve("SDL_UpdateTexture", update_texture) &&
           sdl_.resolve("SDL_PollEvent", poll_event) &&
           sdl_.resolve("SDL_WaitEventTimeout", wait_event_timeout);
}

} // namespace frontend
