// The file, line reader and disk functions through WENKMENU, on host folders as drives.
#include "menulib/wenkmenu_runner.hpp"

#include <gtest/gtest.h>

namespace menulib::testing_support {
namespace {

class WenkmenuFiles : public testing::Test {
  protected:
    // The runner is built before this body runs, so its folder is known here. Without the
    // directory, the unchecked stream in write_file would fail silently.
    WenkmenuFiles() { std::filesystem::create_directories(c_folder()); }

    std::filesystem::path c_folder() const { return runner.folder() / "c"; }
    void write_file(const std::string& name, const std::string& bytes) const {
        std::ofstream(c_folder() / name, std::ios::binary) << bytes;
    }
    // The settings follow the path with nothing between them, so a non-empty string has to bring
    // its own leading comma, as in ",size=20480000".
    std::vector<std::string> drive_c(const std::string& settings = "") const {
        return {"--drive", "C=" + c_folder().string() + settings};
    }
    void expect_shown(const Outcome& outcome, const std::string& text) const {
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(shows(outcome, text)) << "no \"" << text << "\" on the screen";
    }

    WenkmenuRunner runner;
};

TEST_F(WenkmenuFiles, AHelpFileIsPagedForwardsAndBackwards) {
    write_file("HELP.TXT", "one\r\ntwo\r\nthree\r\n");
    // The lines start at offsets 0, 5 and 10. After two reads the first FREWIND gives 4, the line
    // feed that ends "one", and the second gives 0; FLOCATE then finds "thr" at 10, where the next
    // FREADLINE begins.
    const Outcome outcome = runner.run("h := FOPEN('HELP.TXT')\n"
                                       "? FREADLINE(h) + '/' + FREADLINE(h)\n"
                                       "? FREWIND(h), FREWIND(h), FLOCATE(h, 'thr')\n"
                                       "? FREADLINE(h), FEOF(h), FCLOSE(h), FERROR()\n",
                                       drive_c());
    expect_shown(outcome, "one/two");
    expect_shown(outcome, "         4          0         10");
    expect_shown(outcome, "three .F. .T.          0");
}

TEST_F(WenkmenuFiles, EscFromTheKeyScriptStopsASearch) {
    write_file("BIG.TXT", std::string(20'000, '.') + "FOUND");
    std::vector<std::string> options = drive_c();
    options.insert(options.end(), {"--keys", "<Esc>"});
    const Outcome outcome =
        runner.run("h := FOPEN('BIG.TXT')\n? FLOCATE(h, 'FOUND'), FTELL(h), LASTKEY()\n"
                   "? FLOCATE(h, 'FOUND')\n",
                   options);
    // The interrupted search gives -3 and leaves the file position at 0, with 27, the code of Esc,
    // as the last key. The second search runs to the end because the script held a single key, and
    // finds the word after the 20,000 dots.
    expect_shown(outcome, "        -3          0         27");
    expect_shown(outcome, "     20000");
}

TEST_F(WenkmenuFiles, SettingsAreWrittenIntoTheHostFolder) {
    const Outcome outcome = runner.run("h := FCREATE('MENU.CFG')\n"
                                       "? FWRITE(h, 'COLOR=1' + CHR(13) + CHR(10)), FCLOSE(h)\n",
                                       drive_c());
    // Seven characters of text plus CR and LF make 9 bytes.
    expect_shown(outcome, "         9 .T.");
    // Binary mode keeps a host that translates line ends from hiding a wrong CR or LF.
    std::ifstream written(c_folder() / "MENU.CFG", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "COLOR=1\r\n");
}

TEST_F(WenkmenuFiles, DisksReportTheirDriveSettings) {
    std::vector<std::string> options = drive_c(",size=20480000,free=1024000,label=DATA 1");
    const Outcome outcome =
        runner.run("? CLUSTERS(), DISKSPACE(3), GETVOLUME(), DRIVESTR(), CURDRIVE()\n"
                   "? ISDRIVE('A'), ISDRIVE('C'), ISDIR('\\'), CURDIR()\n",
                   options);
    // 20,480,000 bytes over 40,000 clusters is 512 bytes a cluster. DRIVESTR lists A as well,
    // although ISDRIVE('A') below answers .F.
    expect_shown(outcome, "     40000    1024000 DATA 1 AC C:");
    expect_shown(outcome, ".F. .T. .T. C:\\");
}

} // namespace
} // namespace menulib::testing_support
