#pragma once
// The menu program's native library as the run time sees it: the terminal driver it writes and
// reads through, the function families it binds by name, and the library start-up and shutdown.
// Each family keeps its state in its own object here.
#include "guest/program.hpp"
#include "menulib/screen/family_steps.hpp"
#include "menulib/screen/font_functions.hpp"
#include "menulib/screen/key_wait.hpp"
#include "menulib/screen/library_lifecycle.hpp"
#include "menulib/screen/mouse_services.hpp"
#include "menulib/screen/on_screen_clock.hpp"
#include "menulib/screen/screen_regions.hpp"
#include "menulib/screen/settings_store.hpp"
#include "menulib/screen/video_functions.hpp"
#include "menulib/system/disk_functions.hpp"
#include "menulib/system/error_recorder.hpp"
#include "menulib/system/field_input.hpp"
#include "menulib/system/file_functions.hpp"
#include "menulib/system/line_reader.hpp"
#include "menulib/system/system_functions.hpp"
#include "menulib/system/utilities.hpp"
#include "menulib/terminal/terminal_driver.hpp"
#include "runtime/runtime.hpp"

namespace menu {

class MenuLibrary final : public runtime::Library {
  public:
    MenuLibrary(guest::ProgramContext& program, menulib::SnowFreeOutput snow_free);
    MenuLibrary(const MenuLibrary&) = delete;
    MenuLibrary& operator=(const MenuLibrary&) = delete;

    menulib::TerminalDriver& terminal() { return terminal_; }
    menulib::VideoFunctions& video() { return video_; }
    menulib::MouseServices& mouse() { return mouse_; }

    void bind(runtime::SymbolTable& symbols) override;
    void start_up() override { lifecycle_.start_up(); }
    void shut_down() override { lifecycle_.shut_down(); }

  private:
    menulib::TerminalDriver terminal_;
    menulib::VideoState video_state_;
    menulib::SettingsStore settings_;
    menulib::MouseServices mouse_;
    menulib::FieldInput field_input_;
    menulib::VideoFunctions video_;
    menulib::FontFunctions fonts_;
    menulib::KeyWait key_wait_;
    menulib::OnScreenClock clock_;
    menulib::ScreenRegions regions_;
    menulib::LibraryLifecycle lifecycle_;
    // The file, line reader and disk functions share the last-error value.
    menulib::ErrorRecorder file_errors_;
    menulib::FileFunctions files_;
    menulib::LineReader line_reader_;
    menulib::DiskFunctions disks_;
    menulib::SystemFunctions system_;
    menulib::UtilityFunctions utilities_;
};

} // namespace menu
