// Text display in skip mode through a megabyte of Japanese text, the start-up
// of a game up to its first character, and the conversion table's fill.
//
// For the split of instructions per character run this under callgrind:
//   valgrind --tool=callgrind --toggle-collect='KorvaneLabel::executeLabel*'
//       build/bench/bench_text --benchmark_filter=SkipMode/65536
// and read the inclusive costs: processTextChar less pageWait is all of the
// characters; within it GlyphCache::glyph (lookup; GlyphCache::render is the
// renderer, once per glyph and font), blendPrepared* (drawing: the shadow and
// the glyph onto the composed screen, both into the text layer),
// UpdateRegion::addRect (dirty region) and the rest (layout, history).
// pageWait is the presentation of the pages: the dirty rectangles at the page
// wait, then the cleared window (shading, the text layer, SDL_UpdateRect).
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "startup/korvane_label.h"
#include "startup/run_until_stop.h"

namespace {

std::string toSjis(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* op = &out[0];
    size_t il = utf8.size(), ol = out.size();
    iconv(cd, &in, &il, &op, &ol);
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

const char* fontPath() {
    const char* candidates[] = {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"};
    for (const char* c : candidates)
        if (access(c, R_OK) == 0) return c;
    return candidates[0];
}

// A game directory holding one script.
struct Game {
    explicit Game(const std::string& sjis_script) {
        char pattern[] = "/tmp/korvane-text-bench-XXXXXX";
        dir = mkdtemp(pattern);
        FILE* f = std::fopen((dir + "/0.txt").c_str(), "wb");
        std::fwrite(sjis_script.data(), 1, sjis_script.size(), f);
        std::fclose(f);
    }
    // The game also leaves its environment and global files there.
    ~Game() { std::filesystem::remove_all(dir); }
    std::string dir;
};

// Prose of the kind games show: kana with common kanji and punctuation.
const char* const PROSE[] = {
    "朝の光が窓から差し込んで、部屋の中は静かだった。彼女はまだ眠っているようだ。",
    "「おはよう。今日はいい天気だね」と僕は声をかけたが、返事はなかった。",
    "机の上には昨日の手紙が置いたままになっている。誰が書いたのか、まだ分からない。",
    "駅までの道を歩きながら、僕はあの日のことを思い出していた。雨が降っていた。",
    "先生は黒板に大きな字で問題を書くと、ゆっくりと教室の中を見回した。",
    "「本当にそれでいいの？」彼女の目は真っ直ぐに僕を見ていた。",
};

// About `bytes` of text: window lines of prose, a page wait every fourth line.
std::string proseScript(size_t bytes, int* characters) {
    std::string body;
    int lines = 0;
    *characters = 0;
    while (body.size() < bytes) {
        std::string line = toSjis(PROSE[lines % 6]);
        *characters += static_cast<int>(line.size()) / 2;
        body += line;
        body += (++lines % 4 == 0) ? "\\\n" : "\n";
    }
    return toSjis("*define\ngame\n*start\n") + body + "end\n";
}

std::unique_ptr<KorvaneLabel> startEngine(const Game& game) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto engine = std::make_unique<KorvaneLabel>();
    engine->setResourceRoot(game.dir);
    engine->font_path = std::string(fontPath());
    int result = -1;
    runUntilStop(*engine, [&] { result = engine->initEngine(); });
    if (result != 0) return nullptr;
    return engine;
}

// range(0): bytes of text (a megabyte; 64 KiB for runs under callgrind).
void BM_SkipMode(benchmark::State& state) {
    int characters = 0;
    Game game(proseScript(static_cast<size_t>(state.range(0)), &characters));
    uint64_t hits = 0, misses = 0, renders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<KorvaneLabel> engine = startEngine(game);
        if (!engine) {
            state.SkipWithError("the engine did not start");
            return;
        }
        engine->setSkipFlags(SKIP_ON);
        state.ResumeTiming();
        runUntilStop(*engine, [&] { engine->executeLabel(); });
        state.PauseTiming();
        hits = engine->textState().glyphs.hits();
        misses = engine->textState().glyphs.misses();
        renders = engine->textState().glyphs.renders();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["characters"] = characters;
    state.counters["chars_per_s"] =
        benchmark::Counter(static_cast<double>(characters) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["glyph_hit_rate"] = hits + misses ? static_cast<double>(hits) / (hits + misses) : 0;
    // Hits among the last 30 glyphs; renders: glyphs the renderer was asked for
    // (the rest come from the store under the 30).
    state.counters["glyph_renders"] = static_cast<double>(renders);
}
BENCHMARK(BM_SkipMode)->Arg(1 << 20)->Arg(1 << 16)->Unit(benchmark::kMillisecond)->Iterations(1);

// Construction, start-up (table, font) and the game up to its first character.
void BM_StartToFirstCharacter(benchmark::State& state) {
    Game game(toSjis("*define\ngame\n*start\nあ\nend\n"));
    for (auto _ : state) {
        std::unique_ptr<KorvaneLabel> engine = startEngine(game);
        if (!engine) {
            state.SkipWithError("the engine did not start");
            return;
        }
        runUntilStop(*engine, [&] { engine->executeLabel(); });
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstCharacter)->Unit(benchmark::kMillisecond);

void BM_SjisTableFill(benchmark::State& state) {
    auto table = std::make_unique<SjisTable>();
    for (auto _ : state) {
        table->fill();
        benchmark::DoNotOptimize(table->sjisToUtf16(0x82A0));
    }
}
BENCHMARK(BM_SjisTableFill)->Unit(benchmark::kMicrosecond);

}  // namespace
