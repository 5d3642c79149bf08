// DOS names and paths: canonical 8.3 names, which host names DOS can see, devices, patterns.
#include "pc/drives/dos_name.hpp"
#include "pc/drives/dos_path.hpp"

#include <gtest/gtest.h>

namespace {

using namespace pc::drives;

// Checks, mostly by tables of input and expected result, how names from programs and from the host
// become DOS names and paths. The two sources follow opposite rules: a name given by a program is
// cut to 8.3 form, while a host name that would need cutting is hidden. Patterns and names are
// both packed into fixed fields before they are compared. Paths are resolved against a current
// folder and give either a full path with its drive or an error code.
TEST(DosNames, ProgramNamesBecomeCanonicalAsDosMakesThem) {
    struct Case {
        std::string_view given;
        // Empty where the name must be refused; comparing optionals checks the refusal and the
        // spelling in one step.
        std::optional<std::string> canonical;
    };
    // The cut applies to each field: LONGFILENAME keeps eight characters and TEXT three. In the
    // row of signs the part before the dot has nine characters, so the closing bracket is lost.
    const Case cases[] = {
        {"config.sys", "CONFIG.SYS"},
        {"Wenk", "WENK"},
        {"FOO.", "FOO"},                       // a trailing dot names no extension
        {"LONGFILENAME.TEXT", "LONGFILE.TEX"}, // DOS cuts, it does not refuse
        {"A!#$%&'().-@^", "A!#$%&'(.-@^"},
        {"A.B.C", std::nullopt},
        {".PROFILE", std::nullopt},
        {"TWO WORDS", std::nullopt},
        {"BAD|NAME", std::nullopt},
        {"C:FOO", std::nullopt},
        {"*.TXT", std::nullopt}, // no wildcard where a real name is needed
        {"caf\xc3\xa9", std::nullopt},
    };
    for (const auto& [given, canonical] : cases) {
        EXPECT_EQ(canonical_name(given, Wildcards::refused), canonical) << given;
    }
    EXPECT_EQ(canonical_name("*.txt", Wildcards::allowed), "*.TXT");
}

TEST(DosNames, HostNamesThatDosCannotShowAreInvisible) {
    struct Case {
        std::string_view host;
        std::optional<std::string> shown;
    };
    // A difference in case alone does not hide a file. Names of devices are hidden with any
    // extension, since DOS would open the device instead; com5 is shown because the devices end at
    // COM4.
    const Case cases[] = {
        {"readme.txt", "README.TXT"},
        {"Menu.bat", "MENU.BAT"},
        {"MixedCase.Bat", std::nullopt}, // nine characters: DOS would have to cut it
        {"longfilename.txt", std::nullopt},
        {"archive.tar.gz", std::nullopt},
        {"file.text", std::nullopt},
        {".hidden", std::nullopt},
        {"trailing.", std::nullopt},
        {"nul.txt", std::nullopt},
        {"con", std::nullopt},
        {"Clock$", std::nullopt},
        {"lpt1.prn", std::nullopt},
        {"com5", "COM5"},
        {"space name", std::nullopt},
    };
    for (const auto& [host, shown] : cases) {
        EXPECT_EQ(visible_name(host), shown) << host;
    }
}

TEST(DosNames, DeviceNamesStandForDevicesWithAnyExtensionAndCase) {
    EXPECT_EQ(device_named("con"), CharacterDevice::console);
    EXPECT_EQ(device_named("PRN.TXT"), CharacterDevice::printer);
    EXPECT_EQ(device_named("LPT2"), CharacterDevice::printer);
    EXPECT_EQ(device_named("nul.dat"), CharacterDevice::null);
    EXPECT_EQ(device_named("COM4.X"), CharacterDevice::auxiliary);
    EXPECT_EQ(device_named("CLOCK$"), CharacterDevice::clock);
    // Starts with CON but is an ordinary file: the whole part before the dot must equal a device
    // name.
    EXPECT_EQ(device_named("CONFIG.SYS"), std::nullopt);
    EXPECT_EQ(device_named("LPT4"), std::nullopt);
}

TEST(DosNames, PatternsMatchPackedNames) {
    struct Case {
        std::string_view pattern;
        std::string_view name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "README.TXT", true},
        {"*.*", "WENK", true},
        {"*", "WENK", true},
        {"*", "README.TXT", false},
        {"*.TXT", "README.TXT", true},
        {"R?ADME.*", "README.TXT", true},
        {"W*.EXE", "WENKME.EXE", true},
        {"W*.EXE", "SETUP.EXE", false},
        {"WENK??.EXE", "WENKME.EXE", true},
        {"WENK?.EXE", "WENKME.EXE", false},
        {"A*B.TXT", "AXYZ.TXT", true}, // '*' fills the rest of its field: what follows is ignored
    };
    for (const auto& [pattern, name, match] : cases) {
        EXPECT_EQ(matches(pack_name(pattern), pack_name(name)), match) << pattern << " " << name;
    }
    // Going back from the packed form drops the padding, and a name with no extension gets no dot.
    EXPECT_EQ(unpack_name(pack_name("MENU.BAT")), "MENU.BAT");
    EXPECT_EQ(unpack_name(pack_name("WENK")), "WENK");
}

// Resolves on drive C: and turns either outcome into text, so one table can hold paths and errors
// together. DOS error 2 means file not found, 3 path not found.
std::string parsed(std::string_view text, std::string_view current = "\\WENK") {
    const auto path = parse_path_from(text, 'C', current, Wildcards::allowed);
    return path ? path->text() : "error " + std::to_string(code_of(path.error()));
}

TEST(DosPaths, PathsResolveByNameAndNeverClimbAboveTheRoot) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // A bad last part gives error 2, a bad or empty folder part error 3, and so does a wildcard
    // before the last part. From \WENK, the first .. reaches the root and a second one fails. In
    // .\SUB\.\..\FILE the .. cancels SUB, which leads back to \WENK\FILE.
    const Case cases[] = {
        {"MENU.BAT", "C:\\WENK\\MENU.BAT"},
        {"C:menu.bat", "C:\\WENK\\MENU.BAT"},
        {"\\CONFIG.SYS", "C:\\CONFIG.SYS"},
        {"/wenk/data/x.dbf", "C:\\WENK\\DATA\\X.DBF"},
        {"..\\AUTOEXEC.BAT", "C:\\AUTOEXEC.BAT"},
        {".\\SUB\\.\\..\\FILE", "C:\\WENK\\FILE"},
        {"..\\..\\ETC\\PASSWD", "error 3"},
        {"\\..", "error 3"},
        {"C:", "C:\\WENK"},
        {"\\", "C:\\"},
        {"SUB\\", "C:\\WENK\\SUB"},
        {"A\\\\B", "error 3"},
        {"BAD|DIR\\FILE", "error 3"},
        {"DIR\\BAD|NAME", "error 2"},
        {"*.*", "C:\\WENK\\*.*"},
        {"D*\\FILE", "error 3"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parsed(text), expected) << text;
    }
}

TEST(DosPaths, FoldersLongerThanDosKeepsAreRefused) {
    std::string deep = "\\";
    for (int i = 0; i < 7; ++i) {
        deep += "ABCDEFGH\\"; // 9 characters a level: 63 after seven
    }
    EXPECT_EQ(parsed(deep + "FILE.TXT").substr(0, 5), "C:\\AB");
    // An eighth level brings the folder to 72 characters, past what is kept, although each single
    // name is valid.
    EXPECT_EQ(parsed(deep + "ABCDEFGH\\FILE.TXT"), "error 3");
}

TEST(DosPaths, TheDriveOfAPathIsItsLetterOrTheDefault) {
    EXPECT_EQ(drive_of_path("a:\\X", 'C'), 'A');
    EXPECT_EQ(drive_of_path("X", 'D'), 'D');
    // A colon after something that is no letter gives 0 and not the default drive, so the mistake
    // is not hidden.
    EXPECT_EQ(drive_of_path("1:X", 'C'), 0);
}

} // namespace
