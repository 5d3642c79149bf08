#pragma once
// The configuration step: C:\CONFIG.SYS is made to ask for at least 99 files and 12 buffers.
// Every line is written back capitalised and left-trimmed; a FILES or BUFFERS line asking for
// too little is replaced in its place, and a setting that was never read is added at the end.
//
// The new file is written beside the old one, under a name no file holds, and copied over it
// only once it is complete, so a failure part-way (a full or write-protected disk) leaves the
// old file whole, or the new text whole beside it. A copy that fails puts the old text back and
// says so on DOS's standard error, with where the new text is. Any failure ends the step; the
// installer goes on.
#include "setup/dos_files.hpp"
#include "setup/failure_rule.hpp"
#include "setup/services.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace setup {

inline constexpr std::string_view configuration_file_name = "C:\\CONFIG.SYS";
inline constexpr std::string_view configuration_file_draft = "C:\\CONFIG.$$$";

// The number at the start of a text, as BASIC's VAL reads it: leading blanks skipped, reading
// stopped at the first character that cannot belong to a number, 0 when there is none.
float number_at_start(std::string_view text);

// The per-line rule, fed the lines in file order.
class ConfigurationRewrite {
  public:
    std::string rewrite_line(std::string_view line);
    // Lines to add after the last one read.
    std::vector<std::string> added_lines() const;

  private:
    float files_ = 0.0f;
    float buffers_ = 0.0f;
};

class ConfigurationStep {
  public:
    ConfigurationStep(Services& services, DosFiles& files, FailureRule& failure);
    void run();

  private:
    void create_new_file();
    void rewrite_existing_file();
    std::optional<FileHandle> create_draft();
    void replace_from_draft(const std::vector<std::uint8_t>& old_text);
    // The draft into the file; false when a read or a write failed.
    bool copy_draft();
    void clean_up_after_failure();

    Services& services_;
    DosFiles& files_;
    FailureRule& failure_;
    std::optional<FileHandle> input_;
    std::optional<FileHandle> output_;
    std::string draft_;
    // The draft may be thrown away on failure until the old file has been deleted.
    bool draft_disposable_ = false;
};

} // namespace setup
