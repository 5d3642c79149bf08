/*
 * Opens SDL while the program runs and fills a table of function pointers from it, through which
 * the rest of the sound code calls SDL. load() silences ALSA first, then opens SDL, and hands the
 * object out when every pointer is found; the library handles live in the object beside the
 * pointers.
 */
#include "frontend/sound/sdl_audio.hpp"

#include <alsa/asoundlib.h>

namespace frontend {

namespace {

void keep_alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

// A host without ALSA lacks nothing here: SDL then plays through another backend or none.
std::optional<SharedLibrary> quiet_alsa(const char* soname) {
    std::optional<SharedLibrary> alsa = SharedLibrary::open(soname);
    decltype(&snd_lib_error_set_handler) set_error_handler = nullptr;
    if (alsa && alsa->resolve("snd_lib_error_set_handler", set_error_handler)) {
        set_error_handler(keep_alsa_quiet);
    }
    return alsa;
}

} // namespace

std::unique_ptr<SdlAudio> SdlAudio::load(const SoundLibraries& libraries) {
    std::optional<SharedLibrary> alsa = quiet_alsa(libraries.alsa);
    std::optional<SharedLibrary> sdl = SharedLibrary::open(libraries.sdl);
    if (!sdl) {
        return nullptr;
    }
    // The constructor is private, where std::make_unique cannot reach it, hence the plain new.
    std::unique_ptr<SdlAudio> audio(new SdlAudio(std::move(alsa), std::move(*sdl)));
    if (!audio->resolve_all()) {
        return nullptr;
    }
    return audio;
}

SdlAudio::SdlAudio(std::optional<SharedLibrary> alsa, SharedLibrary sdl)
    : alsa_(std::move(alsa)), sdl_(std::move(sdl)) {}

// The chain stops at the first name SDL lacks and leaves the later pointers null; load() then
// drops the object, so no caller gets a half-filled table.
bool SdlAudio::resolve_all() {
    return sdl_.resolve("SDL_SetHint", set_hint) &&
           sdl_.resolve("SDL_InitSubSystem", init_subsystem) &&
           sdl_.resolve("SDL_QuitSubSystem", quit_subsystem) &&
           sdl_.resolve("SDL_OpenAudioDevice", open_audio_device) &&
           sdl_.resolve("SDL_CloseAudioDevice", close_audio_device) &&
           sdl_.resolve("SDL_PauseAudioDevice", pause_audio_device) &&
           sdl_.resolve("SDL_QueueAudio", queue_audio) &&
           sdl_.resolve("SDL_GetQueuedAudioSize", get_queued_audio_size) &&
           sdl_.resolve("SDL_ClearQueuedAudio", clear_queued_audio);
}

} // namespace frontend
