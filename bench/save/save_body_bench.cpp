// What a snapshot costs in the save layout: the header and body written in
// the sizing and writing passes (done at the first text of every page while
// saving is on), and a body read back into fresh records (a load).
#include <benchmark/benchmark.h>

#include <string>

#include "save/save_layout.h"

namespace {

// A game in full swing: 40 sprites, 2 transformed sprites, 200 variables with
// a quarter of them texts, a call two deep, 16 pages of history, an array of 1000.
SavedGame typicalGame() {
    SavedGame g;
    for (int i = 0; i < 40; i++) {
        g.sprites[size_t(i) * 20].tag = ":a/3,100,0;sprite" + std::to_string(i) + ".png";
        g.sprites[size_t(i) * 20].visible = 1;
    }
    g.transformed_sprites[0].tag = "rot.png";
    g.transformed_sprites[1].tag = "zoom.png";
    g.variables.resize(200);
    for (size_t i = 0; i < g.variables.size(); i++) {
        g.variables[i].number = int32_t(i * 3);
        if (i % 4 == 0) g.variables[i].text = "variable text " + std::to_string(i);
    }
    g.frames = {SavedFrame{false, 12345, 0, 0, 1, 0}, SavedFrame{true, 0, 5, 10, 1, 23456}};
    for (int i = 0; i < 16; i++) g.pages.push_back(SavedPage{std::string(300, char(0x82)), std::nullopt});
    g.arrays.emplace_back(1000, 7);
    g.background = "bg\\room.jpg";
    return g;
}

void BM_SnapshotBody(benchmark::State& state) {
    const SavedGame g = typicalGame();
    SaveBuffer buffer;
    for (auto _ : state) {
        buffer.beginSizing();
        writeSavedGame(buffer, g);
        buffer.beginWriting();
        writeSavedGame(buffer, g);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.length()));
}
BENCHMARK(BM_SnapshotBody);

void BM_ReadBody(benchmark::State& state) {
    const SavedGame g = typicalGame();
    SaveBuffer buffer;
    buffer.beginSizing();
    writeSavedGame(buffer, g);
    buffer.beginWriting();
    writeSavedGame(buffer, g);
    const std::string bytes(reinterpret_cast<const char*>(buffer.data()), buffer.length());
    for (auto _ : state) {
        SaveBuffer in;
        in.load(bytes);
        in.seek(SAVE_HEADER_SIZE);
        SavedGame read;
        read.variables.resize(200);
        read.arrays.emplace_back(1000);
        benchmark::DoNotOptimize(readSavedGame(in, SAVE_VERSION, read));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadBody);

}  // namespace
