#pragma once
// SDL2's audio, loaded when the terminal's sound opens. Linked, SDL2 would bring some fifty
// libraries (X11, Wayland, PulseAudio, codecs) into every start of the programs, headless runs
// and runs without sound included. Only SDL's headers are used at build time.
#include "frontend/sound/shared_library.hpp"

#include <SDL2/SDL.h>
#include <memory>

namespace frontend {

// The runtime libraries by soname; other names serve the tests.
struct SoundLibraries {
    const char* sdl = "libSDL2-2.0.so.0";
    // SDL's ALSA backend uses this library, which writes its complaints (no sound card, no
    // such device) to stderr, the terminal's screen, unless told otherwise first.
    const char* alsa = "libasound.so.2";
};

class SdlAudio {
  public:
    // Null when SDL cannot be loaded or lacks one of the functions below: the run then has no
    // sound device, as on a host without one.
    static std::unique_ptr<SdlAudio> load(const SoundLibraries& libraries);
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    decltype(&SDL_SetHint) set_hint = nullptr;
    decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
    decltype(&SDL_QuitSubSystem) quit_subsystem = nullptr;
    decltype(&SDL_OpenAudioDevice) open_audio_device = nullptr;
    decltype(&SDL_CloseAudioDevice) close_audio_device = nullptr;
    decltype(&SDL_PauseAudioDevice) pause_audio_device = nullptr;
    decltype(&SDL_QueueAudio) queue_audio = nullptr;
    decltype(&SDL_GetQueuedAudioSize) get_queued_audio_size = nullptr;
    decltype(&SDL_ClearQueuedAudio) clear_queued_audio = nullptr;

  private:
    SdlAudio(std::optional<SharedLibrary> alsa, SharedLibrary sdl);
    bool resolve_all();

    // Held beside SDL, whose ALSA backend it keeps quiet.
    std::optional<SharedLibrary> alsa_;
    SharedLibrary sdl_;
};

} // namespace frontend
