// What the end of a game costs: serialising the global variables and the
// environment file through the save buffer, and a large file log both ways.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "commands/global_files.h"
#include "script/script_logs.h"

namespace {

// Times writing and reading global values, and parsing and searching a file log, all on generated
// data. Values go through SaveBuffer in two passes, beginSizing then beginWriting, with the same
// write call after each. The read and log benchmarks build their input before the timed loop, so
// its construction is not measured.
std::vector<GlobalValue> sampleGlobals() {
    std::vector<GlobalValue> values(globalValueCount(200));
    for (size_t i = 0; i < values.size(); i++) {
        values[i].number = static_cast<int32_t>(i * 7);
        // Indices 0, 4, 8 and so on get a text; the other values keep their default one.
        if (i % 4 == 0) values[i].text = "text of variable " + std::to_string(i);
    }
    return values;
}

void BM_WriteGlobals(benchmark::State& state) {
    std::vector<GlobalValue> values = sampleGlobals();
    SaveBuffer buffer;
    for (auto _ : state) {
        buffer.beginSizing();
        writeGlobalValues(buffer, values);
        buffer.beginWriting();
        writeGlobalValues(buffer, values);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.length()));
}
BENCHMARK(BM_WriteGlobals);

void BM_ReadGlobals(benchmark::State& state) {
    std::vector<GlobalValue> values = sampleGlobals();
    SaveBuffer buffer;
    buffer.beginSizing();
    writeGlobalValues(buffer, values);
    buffer.beginWriting();
    writeGlobalValues(buffer, values);
    std::string bytes(reinterpret_cast<const char*>(buffer.data()), buffer.length());
    SaveBuffer reader;
    for (auto _ : state) {
        // Loading inside the loop gives every read the full input again, so the measured time
        // includes the load.
        reader.load(bytes);
        benchmark::DoNotOptimize(readGlobalValues(reader, static_cast<int>(values.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadGlobals);

NameLog sampleLog(int count) {
    NameLog log(FILE_LOG_FILE);
    for (int i = 0; i < count; i++) log.add(("image/event/ev" + std::to_string(i) + ".png").c_str());
    return log;
}

void BM_ParseFileLog(benchmark::State& state) {
    std::string bytes = serializeNameLog(sampleLog(static_cast<int>(state.range(0))));
    NameLog log(FILE_LOG_FILE);
    for (auto _ : state) {
        parseNameLog(log, bytes);
        benchmark::DoNotOptimize(log.count());
    }
    // Items are log names, so the rates for 1000 and 100000 names compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseFileLog)->Arg(1000)->Arg(100000);

void BM_FileLogLookup(benchmark::State& state) {
    NameLog log = sampleLog(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(log.contains("IMAGE/EVENT/EV123.PNG"));
        // The number cycles through 0 to 63, names added even to the smaller log, but spelled here
        // with backslashes; building the string is timed too.
        benchmark::DoNotOptimize(log.lookup("image\\event\\ev" + std::to_string(i++ % 64) + ".png", true));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_FileLogLookup)->Arg(1000)->Arg(100000);

}  // namespace
