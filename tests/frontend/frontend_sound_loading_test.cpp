// The terminal's sound loads SDL2 only when it opens, and a host whose SDL2 is missing or
// incomplete is a host without a sound device: silent, without a word.
#include "frontend/sound/terminal_sound.hpp"

#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace frontend {
namespace {

bool sdl_loaded() {
    void* handle = dlopen(SoundLibraries{}.sdl, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle); // the reference NOLOAD took
    return true;
}

// SDL's dummy driver plays to nowhere, on any host, with SDL_AUDIODRIVER naming it.
class DummyAudioDriver {
  public:
    DummyAudioDriver() { setenv(variable, "dummy", 1); }
    ~DummyAudioDriver() { unsetenv(variable); }
    DummyAudioDriver(const DummyAudioDriver&) = delete;
    DummyAudioDriver& operator=(const DummyAudioDriver&) = delete;

  private:
    static constexpr const char* variable = "SDL_AUDIODRIVER";
};

TEST(TerminalSoundLoading, SoundNotWantedLeavesSdlUnloaded) {
    if (sdl_loaded()) {
        GTEST_SKIP() << "SDL2 was loaded in this process before the test";
    }
    pc::Machine machine(pc::MachineConfig{});
    const TerminalSound sound(machine, TerminalSound::Wanted::no);
    EXPECT_FALSE(sound.playing());
    EXPECT_FALSE(sdl_loaded());
}

TEST(TerminalSoundLoading, MissingOrIncompleteSdlIsSilentAndSaysNothing) {
    const DummyAudioDriver driver;
    const std::vector<SoundLibraries> hosts = {
        {.sdl = "libwenk-no-such-library.so.0"},
        {.sdl = "libz.so.1"}, // loads, but has none of SDL's functions
        {.sdl = "libz.so.1", .alsa = "libwenk-no-such-library.so.0"},
    };
    for (const SoundLibraries& host : hosts) {
        SCOPED_TRACE(std::string(host.sdl) + ", " + host.alsa);
        pc::Machine machine(pc::MachineConfig{});
        testing::internal::CaptureStderr();
        {
            TerminalSound sound(machine, TerminalSound::Wanted::yes, {}, host);
            EXPECT_FALSE(sound.playing());
            sound.keep_up();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// Over SSH or in a container: the refusals' tones are seen, a burst of them once.
TEST(TerminalSoundLoading, WithoutASoundDeviceATonesBurstIsShownOnce) {
    pc::Machine machine(pc::MachineConfig{});
    int shown = 0;
    TerminalSound sound(machine, TerminalSound::Wanted::yes, [&shown] { ++shown; },
                        {.sdl = "libwenk-no-such-library.so.0"});
    ASSERT_FALSE(sound.playing());
    for (double start : {0.0, 0.1, 0.2, 8.9, 9.0, 30.0}) {
        machine.events().notify(&pc::MachineObserver::tone_started, std::uint32_t(1000), start);
        machine.events().notify(&pc::MachineObserver::tone_ended, pc::Tone{1000, start, 0.1});
    }
    EXPECT_EQ(shown, 3); // at 0, 9 and 30 ticks
}

TEST(TerminalSoundLoading, WantedSoundLoadsSdlAndPlays) {
    const DummyAudioDriver driver;
    pc::Machine machine(pc::MachineConfig{});
    TerminalSound sound(machine, TerminalSound::Wanted::yes);
    ASSERT_TRUE(sound.playing()) << "SDL2's dummy audio driver did not open";
    EXPECT_TRUE(sdl_loaded());
    sound.tone_started(1000, machine.clock().ticks());
    EXPECT_TRUE(sound.sounding());
    sound.keep_up();
}

} // namespace
} // namespace frontend
