#pragma once
// The built-in menu program on a sample suite that the installer put on drive C: (the menu's
// disk, Accounts Receivable and Point of Sale), installed once per test binary and copied into
// each test's own folder; WENKMENU then runs headless in C:\WENK with a key script.
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace menu_test {

struct MenuRun {
    int status = -1;
    std::vector<nlohmann::json> trace;
    std::string errors;

    std::vector<nlohmann::json> of_type(const std::string& type) const;
    // The rows of the last screen, as UTF-8.
    std::vector<std::string> last_rows() const;
    // Whether a row of the last screen holds the text.
    bool shows(const std::string& text) const;
    // The attribute byte of a cell of the last screen, from 0.
    int attribute(int row, int column) const;
    // The programs started, by path, after the menu itself.
    std::vector<std::string> programs() const;
};

class MenuSuite {
  public:
    MenuSuite();
    const std::filesystem::path& drive_c() const { return drive_c_; }
    const std::filesystem::path& drive_a() const { return drive_a_; }
    MenuRun run(const std::string& keys, const std::vector<std::string>& options = {}) const;
    // What follows drive A:'s folder in its --drive option (",free=1000").
    void set_drive_a_options(std::string options) { drive_a_options_ = std::move(options); }

  private:
    wenk_test::TempFolder folder_;
    std::filesystem::path drive_c_;
    std::filesystem::path drive_a_;
    std::string drive_a_options_;
};

} // namespace menu_test
