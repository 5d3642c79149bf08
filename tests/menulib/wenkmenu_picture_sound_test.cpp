// WENKMENU's screen as a picture and its speaker as a WAV file, as a user asks for them.
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>

namespace {

// Runs WENKMENU as a child process on a script in a temporary folder, then decodes the PNG or WAV
// it leaves there. The picture is compared with the font's bytes, the sound with the tone in the
// trace of the same run. The readers report a bad file by an empty result, so a test asserts the
// size before it looks at pixels or header fields.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
    // Looks at the red byte only, three bytes to a pixel: (0, 14) in a picture 720 wide is byte 14
    // * 720 * 3 = 30,240. The caller keeps x and y inside the picture.
    bool lit(std::uint32_t x, std::uint32_t y) const {
        return rgb[(std::size_t(y) * width + x) * 3] != 0;
    }
};

// Width and height stay 0 unless the whole picture was decoded.
Image read_png(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Image read;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return read;
    }
    // The format has to be set before the size is computed, as it fixes the bytes per pixel: 720 *
    // 350 * 3 = 756,000. The row stride of 0 below packs the rows without gaps, which lit relies
    // on.
    image.format = PNG_FORMAT_RGB;
    read.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, read.rgb.data(), 0, nullptr) != 0) {
        read.width = image.width;
        read.height = image.height;
    }
    return read;
}

std::vector<char> read_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::uint32_t little_endian(const std::vector<char>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int index = size - 1; index >= 0; --index) {
        // Goes from the last byte to the first: 44 AC 00 00 gives AC44h, 44,100. The cast keeps a
        // char above 7Fh from spreading its sign over the higher bits.
        value = value << 8 | std::uint8_t(bytes[at + std::size_t(index)]);
    }
    return value;
}

class WenkmenuPictureAndSound : public testing::Test {
  protected:
    int run(const std::string& script, const std::vector<std::string>& options) {
        // The stream is a temporary, closed at the end of the statement, so the script is complete
        // on disk before the child starts.
        std::ofstream(path("MENU.PRG"), std::ios::binary) << script;
        std::vector<std::string> arguments{std::string(WENK_BINARY_DIR) + "/WENKMENU",
                                           "--headless"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(path("MENU.PRG").string());
        return wenk_test::run_child(arguments);
    }
    std::filesystem::path path(const std::string& name) const { return folder_.path() / name; }

  private:
    wenk_test::TempFolder folder_;
};

// The screen's second row after FLBROADWAY: its A as the font draws it, in 14-line cells; the
// folder of the numbered pictures is made.
TEST_F(WenkmenuPictureAndSound, ThePictureShowsTheLoadedFontInTheAdaptersPixels) {
    const int status = run("FLBROADWAY()\n? \"A\"\n", {"--png", path("last.png").string(),
                                                       "--png-each", path("each/run").string()});
    ASSERT_EQ(status, 0);
    const Image last = read_png(path("last.png"));
    ASSERT_EQ(last.width, 720u);
    ASSERT_EQ(last.height, 350u) << "25 rows of 14 lines";
    const std::uint8_t broadway_a[14] = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xCE, 0x8E,
                                         0xFE, 0x8E, 0x8E, 0x8E, 0x00, 0x00, 0x00};
    for (std::uint32_t line = 0; line < 14; ++line) {
        for (std::uint32_t dot = 0; dot < 8; ++dot) {
            ASSERT_EQ(last.lit(dot, 14 + line), (broadway_a[line] >> (7 - dot) & 1) != 0)
                << line << "," << dot;
        }
    }
    EXPECT_EQ(read_png(path("each/run") / "screen-00001.png").width, 720u);
}

// The bell's tone from the trace, heard in the WAV: as many samples as its length, two level
// changes a period.
TEST_F(WenkmenuPictureAndSound, TheWavHoldsTheTracesToneAtItsFrequencyAndLength) {
    const int status = run("?? CHR(7)\n", {"--wav", path("bell.wav").string(), "--trace",
                                           path("trace.jsonl").string()});
    ASSERT_EQ(status, 0);
    std::ifstream trace(path("trace.jsonl"));
    nlohmann::json tone;
    // Each line of the trace is a JSON object of its own. The last tone is kept, and with none the
    // value stays null.
    for (std::string line; std::getline(trace, line);) {
        const auto event = nlohmann::json::parse(line);
        if (event["type"] == "tone") {
            tone = event;
        }
    }
    ASSERT_FALSE(tone.is_null());
    // A timer tick is 65,536 counts of the 1,193,182 Hz clock, about 55 ms.
    const double seconds = tone["ticks"].get<double>() * 65'536.0 / 1'193'182.0;
    const double hz = tone["hz"].get<double>();

    const std::vector<char> wav = read_bytes(path("bell.wav"));
    // The fields below are read at fixed offsets in a 44-byte header, so the file must have at
    // least that much.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(little_endian(wav, 22, 2), 1u) << "mono";
    EXPECT_EQ(little_endian(wav, 24, 4), 44'100u);
    EXPECT_EQ(little_endian(wav, 34, 2), 16u);
    const std::uint32_t data_bytes = little_endian(wav, 40, 4);
    ASSERT_EQ(data_bytes, wav.size() - 44);
    EXPECT_EQ(little_endian(wav, 4, 4), wav.size() - 8);
    long loud = 0;
    long edges = 0;
    std::int16_t before = 0;
    for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
        const auto sample = std::int16_t(little_endian(wav, at, 2));
        loud += sample != 0 ? 1 : 0;
        // Only a change between two sounding samples counts, so the steps out of silence and back
        // into it add no edges.
        edges += sample != 0 && before != 0 && sample != before ? 1 : 0;
        before = sample;
    }
    EXPECT_NEAR(double(loud), seconds * 44'100, 3.0);
    // The tolerance grows with the length because a frequency off by 1 Hz shifts the count by two
    // edges a second.
    EXPECT_NEAR(double(edges), 2 * hz * seconds, 2.0 + 2 * seconds);
}

TEST_F(WenkmenuPictureAndSound, AFileThatCannotBeWrittenIsABadOption) {
    // The folder of the file is not made for these two options, unlike that of --png-each.
    for (const char* option : {"--png", "--wav"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(run("? 1\n", {option, path("no-such-folder/file").string()}), 64);
    }
}

} // namespace
