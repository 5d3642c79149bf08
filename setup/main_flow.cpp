/*
 * Drives the installation from start-up to the final screen wipe. The steps keep a fixed order
 * because later ones use what earlier ones leave in the members: the command tail feeds the choice
 * of drive, the target drive feeds the scan, and the speed factor sets the pace of the animation.
 * The disk prompt then repeats, one round per disk, until the user chooses to exit. A DOS that is
 * too old ends the run before the configuration step and without the final wipe.
 */
#include "setup/main_flow.hpp"

#include "guest/dos_calls.hpp"
#include "setup/colours.hpp"
#include "setup/number_format.hpp"
#include "setup/platform.hpp"
#include "setup/target_drive.hpp"

namespace setup {

using namespace colour;

namespace {
constexpr int hundredths = 100;
constexpr int alert_runs_on_refusal = 3;

constexpr int prompt_row = 22;
constexpr int prompt_marker_column = 49;
constexpr int prompt_column = 5;
constexpr int version_row = 4;
constexpr int space_row = 6;
constexpr int facts_column = 5;
constexpr int post_scan_row = 18;
constexpr int post_scan_column = 5;
// From row 18, column 5 they begin on row 19 and blank rows 19 to 23 and the start of row 24.
constexpr std::size_t post_scan_blanks = 404;
constexpr std::string_view source_drive_letter = "A";
} // namespace

// Members are initialised in the order the header declares them, not in the order written here.
// Keep each part declared after the ones it is built from, such as cpu_ and data_ before
// services_.
MainFlow::MainFlow(guest::ProgramContext& context)
    : context_(context), cpu_(context.cpu()), data_(context.psp_segment()), failure_(context),
      console_(cpu_), keyboard_(cpu_), services_(cpu_, data_), tone_player_(cpu_),
      sounds_(tone_player_, random_), panels_(console_, keyboard_, services_),
      disk_prompt_(cpu_, console_, panels_, random_), files_(cpu_, data_),
      configuration_(services_, files_, failure_), commands_(cpu_, data_, console_, failure_),
      installation_(console_, services_, sounds_, commands_),
      scan_(console_, services_, sounds_, keyboard_, installation_) {}

void MainFlow::run() {
    start_up();
    if (dos_version_is_too_old()) {
        return;
    }
    configuration_.run();
    information_panels();
    choose_target_drive();
    measure_processor_speed();
    while (disk_prompt() == Choice::next_disk) {
    }
    exit_step();
}

void MainFlow::start_up() {
    console_.set_colours(light_grey, black);
    console_.clear();
    // The handler goes in before the memory call and all later steps, so that a critical error in
    // them is answered by the failure rule.
    failure_.put_in_force();
    // DOS gives a program all free memory; keep only the installer's own block so that the
    // command interpreter can be loaded.
    if (!guest::Dos(cpu_).resize_memory(data_.psp_segment, program_block_paragraphs).ok()) {
        failure_.end_program();
    }
    command_tail_ = normalised_command_tail(context_.command_tail());
}

bool MainFlow::dos_version_is_too_old() {
    version_ = services_.dos_version();
    // Version 3.30 gives 3 x 100 + 30 = 330 and passes; 3.20 gives 320 and is refused.
    if (std::int16_t(version_.major * hundredths + version_.minor) >= oldest_dos_version) {
        return false;
    }
    console_.set_colours(blinking_yellow, black);
    console_.write("", LineEnd::yes);
    console_.write("WRONG DOS VERSION!   REQUIRES DOS 3.3 OR ABOVE!", LineEnd::yes);
    sounds_.alert();
    console_.set_foreground(bright_white);
    return true;
}

void MainFlow::information_panels() {
    panels_.vendor_panel();
    panels_.directory_panel();
    last_key_.clear();
}

void MainFlow::choose_target_drive() {
    // The loop ends only with an accepted drive. Each refusal clears the screen, and the next pass
    // draws it afresh.
    while (!target_drive_accepted()) {
        for (int run = 0; run < alert_runs_on_refusal; ++run) {
            sounds_.alert();
        }
        console_.set_colours(bright_white, black);
        console_.clear();
    }
}

bool MainFlow::target_drive_accepted() {
    panels_.target_drive_screen();
    std::string drive;
    // A drive from the command line that was refused once is asked for instead, or the screen
    // would repeat for ever.
    const std::optional<std::string> from_tail =
        command_tail_refused_ ? std::nullopt : drive_from_command_tail(command_tail_);
    if (from_tail) {
        drive = *from_tail;
    }
    // An empty drive here means that the command line gave none or that its drive was refused
    // before.
    const bool asked = drive.empty();
    if (asked) {
        drive = ask_for_target_drive();
    }
    target_drive_ = target_drive_string(drive);
    free_bytes_ = 0;
    free_bytes_ = services_.free_space(target_drive_);
    // Exactly 1,000,000 free bytes are enough; 999,999 are refused.
    const bool accepted = free_bytes_ >= fewest_free_bytes;
    // A typed drive needs no such mark, because the next pass asks again anyway.
    if (!accepted && !asked) {
        command_tail_refused_ = true;
    }
    return accepted;
}

std::string MainFlow::ask_for_target_drive() {
    console_.set_colours(blinking_yellow, black);
    console_.write_at(prompt_row, prompt_marker_column, std::string(1, cp437::small_square),
                      LineEnd::no);
    console_.set_colours(bright_white, black);
    console_.write_at(prompt_row, prompt_column, "Enter Your Target Drive (ie C:): ", LineEnd::no);
    console_.write("? ", LineEnd::no);
    return keyboard_.read_line(console_);
}

void MainFlow::measure_processor_speed() {
    processor_class_ = 0;
    speed_factor_ = 0;
    processor_class_ = services_.processor_class();
    speed_factor_ = services_.speed_measurement(processor_class_);
    // A factor of 3 is replaced by 11, while 4 is kept. With 11 the animation's pause is 11 x 7002
    // / 275, about 280 passes.
    if (speed_factor_ < slowest_speed_factor) {
        speed_factor_ = assumed_speed_factor;
    }
    services_.screen_wipe(build_attribute(light_grey, black));
}

// One round for one disk. Esc during the animation exits; another key starts the readiness test
// and, if the drive is ready, the scan. A successful installation goes straight to the next disk,
// while a drive that is not ready or a scan that installed nothing leads to the post-scan prompt,
// where the user can still leave.
MainFlow::Choice MainFlow::disk_prompt() {
    disk_prompt_.draw_screen();
    sounds_.buzz();
    console_.set_colours(bright_white, black);
    show_disk_facts();
    console_.set_colours(light_grey, black);
    if (!animate_until_key()) {
        return Choice::exit;
    }
    if (services_.readiness_test(source_drive_letter) != Readiness::ready) {
        sounds_.alert();
    } else if (scan_.run(target_drive_) == ScanResult::installed) {
        return Choice::next_disk;
    }
    return post_scan_prompt();
}

void MainFlow::show_disk_facts() {
    free_bytes_ = 0;
    // Asked again in each round, since an installation in between can use up space. The figure is
    // only shown here and is not compared with the minimum again.
    free_bytes_ = services_.free_space(target_drive_);
    console_.set_colours(green, black);
    console_.write_at(version_row, facts_column, "DOS Version: ", LineEnd::no);
    // Major 3 and minor 30 give 3 + 30 / 100 = 3.3.
    const float version = float(version_.major) + float(version_.minor) / float(hundredths);
    console_.write(format_version(version), LineEnd::yes);
    console_.write_at(
        space_row, facts_column,
        "Available Disk Space on Target Drive (" + target_drive_ + "): ", LineEnd::no);
    console_.write(format_byte_count(free_bytes_), LineEnd::yes);
}

// False when the key was Esc. The first cycle always runs to its end before a key is looked at.
bool MainFlow::animate_until_key() {
    const float delay = delay_count(speed_factor_);
    do {
        disk_prompt_.animation_cycle(delay);
        console_.set_colours(light_grey, black);
        last_key_ = keyboard_.poll();
    } while (last_key_.empty());
    return !is_escape(last_key_);
}

MainFlow::Choice MainFlow::post_scan_prompt() {
    console_.set_colours(blinking_bright_white, black);
    // The blanks clear the rows below the prompt, where messages of the scan may remain; the
    // prompt text then goes on row 18 itself.
    console_.write_at(post_scan_row, post_scan_column, repeated(' ', post_scan_blanks),
                      LineEnd::no);
    console_.write_at(post_scan_row, post_scan_column,
                      "Press  Esc  to EXIT/QUIT, else any other key to continue...", LineEnd::yes);
    sounds_.buzz();
    console_.set_colours(light_grey, black);
    last_key_ = keyboard_.wait_for_key();
    if (is_escape(last_key_)) {
        return Choice::exit;
    }
    console_.set_colours(bright_white, black);
    console_.clear();
    return Choice::next_disk;
}

void MainFlow::exit_step() {
    services_.screen_wipe(build_attribute(light_grey, black));
}

} // namespace setup
