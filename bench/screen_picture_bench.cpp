// What drawing the screen as a picture costs: one 80 x 25 VGA text screen rendered to its
// 720 x 400 pixels (without PNG encoding), against a plain fill of the same pixel buffer.
#include "bench/comparison.hpp"
#include "pc/machine/machine.hpp"
#include "pc/video/screen_picture.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int rows = 25;
constexpr int columns = 80;

// Every cell in use, with changing characters and colours, the cursor shown.
void fill_screen(pc::VideoAdapter& adapter) {
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int cell = row * columns + column;
            adapter.set_cell(row, column, {std::uint8_t(cell % 256), std::uint8_t(cell * 7 % 256)});
        }
    }
}

void BM_RenderVgaScreen(benchmark::State& state) {
    pc::Machine machine({});
    fill_screen(machine.video());
    pc::ScreenPainter painter;
    pc::Picture picture;
    for (auto _ : state) {
        painter.paint(machine.video(), picture);
        benchmark::DoNotOptimize(picture.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderVgaScreen)->Unit(benchmark::kMicrosecond);

void BM_FillPixelBuffer(benchmark::State& state) {
    pc::Picture picture{720, 400, std::vector<pc::Pixel>(720 * 400)};
    pc::Pixel colour = 0;
    for (auto _ : state) {
        std::fill(picture.pixels.begin(), picture.pixels.end(), ++colour);
        benchmark::DoNotOptimize(picture.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillPixelBuffer)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    using Goal = bench::Comparison::Goal;
    const std::vector<bench::Comparison> goals = {
        {"VGA 80x25 screen to 720x400 pixels", "BM_RenderVgaScreen", "BM_FillPixelBuffer",
         Goal::ratio_at_most, 20.0},
    };
    return bench::run_and_compare(
        argc, argv, [] {}, goals);
}
