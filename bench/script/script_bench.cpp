// Loading a 16 MB script in each stored form, side by side with just reading
// the same file into memory; and the cost of the two common argument readers.
// Instructions per byte of loading come from callgrind, which repeats exactly:
//   valgrind --tool=callgrind --callgrind-out-file=cg bench_script
//       --benchmark_filter='BM_LoadScript/3' --benchmark_min_time=0.000001
//   callgrind_annotate --inclusive=yes cg | grep -E 'ScriptText::load\(|Tokenizer::attach'
// and the count divided by the calls times 16 MiB (attach is the tokenizer's
// part of a load: its mark arrays for the new text).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "script/script_form.h"
#include "script/script_source.h"

namespace {

constexpr size_t SCRIPT_SIZE = 16u << 20;

// A script shaped like a game's: labels, commands with arguments, Shift_JIS
// text lines with click waits, comments; CR LF line ends as authored on Windows.
std::string generateScript() {
    static const char* const lines[] = {
        "mov %0,1:add %1,%0*2",
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41\x90\xa2\x8a\x45\x81\x42@",
        "if %0 == 1 goto *label_x",
        "bg \"image\\bg01.jpg\",10",
        "; a comment line",
        "\x8d\xa1\x93\xfa\x82\xcd\x82\xa2\x82\xa2\x93\x56\x8b\x43\x82\xbe\x81\x42\\",
        "lsp 10,\":a/2,0,3;sprite.png\",100,200",
        "  select \"yes\",*yes,\"no\",*no",
    };
    std::string text = ";mode800,value500\r\n*define\r\ngame\r\n";
    for (size_t n = 0; text.size() < SCRIPT_SIZE; ++n) {
        if (n % 40 == 0) text += "*label" + std::to_string(n / 40) + "\r\n";
        text += lines[n % 8];
        text += "\r\n";
    }
    text.resize(SCRIPT_SIZE);
    return text;
}

uint8_t keyTableEntry(int v) { return static_cast<uint8_t>(v * 7 + 3); }

// One directory per form, made once and removed at exit.
const std::string& gameDirectory(ScriptForm form) {
    static std::string dirs[4];
    std::string& dir = dirs[static_cast<int>(form)];
    if (dir.empty()) {
        static const std::string text = generateScript();
        char pattern[] = "/tmp/korvane-bench-XXXXXX";
        dir = mkdtemp(pattern);
        uint8_t table[256];
        for (int v = 0; v < 256; ++v) table[v] = keyTableEntry(v);
        std::string data = scrambleScript(text, form, table);
        FILE* f = std::fopen((dir + "/" + scriptFileName(form)).c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        std::atexit([] {
            for (const std::string& d : dirs)
                if (!d.empty()) std::system(("rm -rf '" + d + "'").c_str());
        });
    }
    return dir;
}

void BM_ReadFileOnly(benchmark::State& state) {
    const ScriptForm form = static_cast<ScriptForm>(state.range(0));
    const std::string path = gameDirectory(form) + "/" + scriptFileName(form);
    std::vector<char> buffer(SCRIPT_SIZE + 1);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SCRIPT_SIZE));
}

void BM_LoadScript(benchmark::State& state) {
    const ScriptForm form = static_cast<ScriptForm>(state.range(0));
    const std::string directory = gameDirectory(form) + "\\";
    ScriptSource source;
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = keyTableEntry(v);
    source.installKeyTable(table);
    for (auto _ : state) {
        if (source.loadScript(directory) != 0) state.SkipWithError("no script");
        benchmark::DoNotOptimize(source.scriptText());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SCRIPT_SIZE));
    state.counters["labels"] = source.indexedLabelCount();
}

// Loading against reading in the same run: every iteration reads the file
// once and loads it once, one right after the other, so both see the same
// state of the machine (page cache, clock, other work). The ratio of the
// fastest of each, and of their medians, is what the loading target is
// measured by; reading alone varies by a factor of two between runs.
void BM_LoadVersusRead(benchmark::State& state) {
    const ScriptForm form = static_cast<ScriptForm>(state.range(0));
    const std::string directory = gameDirectory(form) + "\\";
    const std::string path = gameDirectory(form) + "/" + scriptFileName(form);
    ScriptSource source;
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = keyTableEntry(v);
    source.installKeyTable(table);
    std::vector<char> buffer(SCRIPT_SIZE + 1);
    std::vector<double> reads, loads;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        FILE* f = std::fopen(path.c_str(), "rb");
        size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer.data());
        const Clock::time_point read_end = Clock::now();
        if (source.loadScript(directory) != 0) state.SkipWithError("no script");
        benchmark::DoNotOptimize(source.scriptText());
        const Clock::time_point load_end = Clock::now();
        reads.push_back(std::chrono::duration<double, std::milli>(read_end - start).count());
        loads.push_back(std::chrono::duration<double, std::milli>(load_end - read_end).count());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double read_min = *std::min_element(reads.begin(), reads.end());
    const double load_min = *std::min_element(loads.begin(), loads.end());
    state.counters["read_ms"] = read_min;
    state.counters["load_ms"] = load_min;
    state.counters["ratio_min"] = load_min / read_min;
    state.counters["ratio_median"] = median(loads) / median(reads);
}

// Forms: 0 Plain, 1 ByteXor, 2 RotatingXor, 3 KeyTable.
BENCHMARK(BM_ReadFileOnly)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScript)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadVersusRead)->DenseRange(0, 3)->Iterations(40)->Unit(benchmark::kMillisecond);

// The argument readers, on a source whose variables and array are set up.
// The first two read at a place read before, as the lines of a loop are: they
// run the compiled argument kept in the reading store. The FirstTime ones find
// the store emptied by a new generation before every reading, so each one
// compiles the text, keeps the result and runs it, as a first reading does.
// Their instruction counts come from callgrind, which repeats exactly:
//   valgrind --tool=callgrind --callgrind-out-file=cg bench_script --benchmark_filter='BM_ReadNumber'
//   callgrind_annotate --inclusive=yes --tree=caller cg
// The store lookup of readNumber is inlined into its caller: a first reading
// is the inclusive count of ScriptSource::readNumberFirstTime over its calls
// (it compiles, keeps and runs), a later one the count of BM_ReadNumber over
// the calls of ScriptSource::runNumber (the evaluator on the kept code).
struct ReaderSource {
    ScriptSource source;
    explicit ReaderSource(const std::string& text) {
        source.loadScriptFromParts({{reinterpret_cast<const uint8_t*>(text.data()), text.size()}}, ScriptForm::Plain);
        const int32_t sizes[] = {9, 9};
        source.declareArray(0, sizes, 2);
        for (int n = 0; n < 4; ++n) source.variableAt(n).number = n + 1;
        source.variableAt(1).setText("xyz");
    }
};

void BM_ReadNumber(benchmark::State& state) {
    static ReaderSource r("%1 + %2 * 3 - ?0[%3][2]\n");
    for (auto _ : state) {
        r.source.setPosition(0);
        benchmark::DoNotOptimize(r.source.readNumber());
    }
}

void BM_ReadStr(benchmark::State& state) {
    static ReaderSource r("\"abc\" + $1\n");
    for (auto _ : state) {
        r.source.setPosition(0);
        benchmark::DoNotOptimize(r.source.readStr());
    }
}

// The same readings the first time at their place.
void BM_ReadNumberFirstTime(benchmark::State& state) {
    static ReaderSource r("%1 + %2 * 3 - ?0[%3][2]\n");
    for (auto _ : state) {
        r.source.invalidateReadings();
        r.source.setPosition(0);
        benchmark::DoNotOptimize(r.source.readNumber());
    }
}

void BM_ReadStrFirstTime(benchmark::State& state) {
    static ReaderSource r("\"abc\" + $1\n");
    for (auto _ : state) {
        r.source.invalidateReadings();
        r.source.setPosition(0);
        benchmark::DoNotOptimize(r.source.readStr());
    }
}

// The single operands most commands read, the first time at their place:
// a number variable as a number and as an assignment target (the inclusive
// counts of readNumberFirstTime and readVariableRefFirstTime over their calls).
void BM_ReadOperandFirstTime(benchmark::State& state) {
    static ReaderSource r("%12, 3\n");
    for (auto _ : state) {
        r.source.invalidateReadings();
        r.source.setPosition(0);
        benchmark::DoNotOptimize(r.source.readNumber());
    }
}

void BM_ReadVariableRefFirstTime(benchmark::State& state) {
    static ReaderSource r("%12, 3\n");
    for (auto _ : state) {
        r.source.invalidateReadings();
        r.source.setPosition(0);
        r.source.readVariableRef();
        benchmark::DoNotOptimize(r.source.currentTarget().number);
    }
}

BENCHMARK(BM_ReadNumber);
BENCHMARK(BM_ReadStr);
BENCHMARK(BM_ReadNumberFirstTime);
BENCHMARK(BM_ReadStrFirstTime);
BENCHMARK(BM_ReadOperandFirstTime);
BENCHMARK(BM_ReadVariableRefFirstTime);

}  // namespace
