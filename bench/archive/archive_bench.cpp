// Decoder throughput on realistic pictures, NBZ against the bzip2 program, and
// name lookup on small and large archives.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/decoders.h"
#include "archive/encoders.h"
#include "archive/key_table.h"
#include "archive/nsa_reader.h"
#include "tests/archive/archive_test_util.h"  // header-only picture and noise builders

namespace {

// Mixes the seed by shifts and wrapping unsigned multiplications, with no stored state, so equal
// seeds give equal noise and each run codes the same pictures and sound. Seed 0 gives 0.
uint32_t noiseAt(uint32_t seed) {
    seed ^= seed >> 16;
    seed *= 0x7feb352d;
    seed ^= seed >> 15;
    seed *= 0x846ca68b;
    return seed ^ (seed >> 16);
}

// The limits are applied before the cast because converting a double outside the range of uint8_t
// is undefined; fractions are cut off, not rounded.
uint8_t clamp8(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A photograph: smooth shading with sensor noise of a few levels in every channel.
uint32_t photoPixel(uint32_t x, uint32_t y) {
    // The shading stays within 20 to 220. With offset and noise red can reach 254, while blue can
    // fall to 20 - 25 - 3 = -8, which clamp8 raises to 0.
    double base = 120 + 60 * std::sin(x * 0.013) * std::cos(y * 0.021) + 40 * std::sin((x + y) * 0.004);
    // The row stride of 640 gives every pixel of the 640-wide picture its own seed; three separate
    // 3-bit fields of the one result then serve as noise for the channels.
    uint32_t n = noiseAt(y * 640 + x);
    uint8_t r = clamp8(base + 30 + int(n & 7) - 3);
    uint8_t g = clamp8(base + int((n >> 3) & 7) - 3);
    uint8_t b = clamp8(base - 25 + int((n >> 6) & 7) - 3);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// An illustration: flat fills with dark outlines.
uint32_t flatPixel(uint32_t x, uint32_t y) {
    int dx = int(x) - 320, dy = int(y) - 260;
    int d2 = dx * dx + dy * dy;
    // Squared distances avoid a square root. The ring and the disc are tested before the grid
    // lines, so the circle covers the grid.
    if (d2 < 150 * 150 && d2 > 146 * 146) return 0x202020;
    if (d2 < 146 * 146) return y < 200 ? 0xF4D0B0 : 0xE0B090;
    if (x % 160 < 3 || y % 120 < 3) return 0x303030;
    // Tiles of 160 by 120 alternate by the parity of column plus row: x = 170, y = 10 gives 1 + 0,
    // odd, hence 0x88AADD.
    return ((x / 160 + y / 120) & 1) ? 0x88AADD : 0xBBDDEE;
}

// A file in memory that the decoders read like an archive file.
struct MemoryFile {
    // Must stay declared before file: members are initialised in this order, and fmemopen works
    // directly on this buffer, which has to outlive the stream.
    std::string bytes;
    FILE* file;
    explicit MemoryFile(std::string b) : bytes(std::move(b)), file(fmemopen(&bytes[0], bytes.size(), "rb")) {}
    ~MemoryFile() { fclose(file); }
};

const uint8_t* identity() {
    // Static, so the returned pointer stays valid after the call; the table is filled again on
    // each call.
    static uint8_t t[256];
    identityKeyTable(t);
    return t;
}

const std::string& picture(int which) {
    // The first call builds both pictures, whichever is asked for; decodePicture makes that call
    // ahead of its timed loop.
    static const std::string photo = archive_test::bitmap(640, 480, photoPixel);
    static const std::string flat = archive_test::bitmap(640, 480, flatPixel);
    return which == 0 ? photo : flat;
}

// Decodes one of the two pictures, coded by `encode`, again and again; the rate
// is of decoded bytes.
template <typename Encode, typename Decode>
void decodePicture(benchmark::State& state, const char* kind, Encode encode, Decode decode) {
    const std::string& bmp = picture(static_cast<int>(state.range(0)));
    // Coding happens once, outside the loop, so only decoding is timed; work and out are likewise
    // reused by all iterations.
    MemoryFile coded(encode(bmp));
    DecodeState work;
    std::vector<uint8_t> out(bmp.size());
    for (auto _ : state) benchmark::DoNotOptimize(decode(coded.file, work, out));
    // Checked after timing ends, so the comparison costs nothing in the rate; it sees the output
    // of the last iteration.
    if (memcmp(out.data(), bmp.data(), bmp.size()) != 0)
        state.SkipWithError((std::string(kind) + " did not decode to the picture").c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bmp.size()));
    state.SetLabel(std::string(state.range(0) == 0 ? "photo" : "flat") + ", coded " +
                   std::to_string(coded.bytes.size()) + " bytes");
}

void BM_SpbDecode(benchmark::State& state) {
    decodePicture(
        state, "SPB", [](const std::string& bmp) { return spbEncode(bmp, nullptr); },
        [](FILE* f, DecodeState& work, std::vector<uint8_t>& out) {
            return spbDecode(f, 0, identity(), work, out.data(), static_cast<uint32_t>(out.size()));
        });
}
BENCHMARK(BM_SpbDecode)->Arg(0)->Arg(1);

void BM_LzssDecode(benchmark::State& state) {
    decodePicture(
        state, "LZSS", [](const std::string& bmp) { return lzssEncode(bmp, nullptr); },
        [](FILE* f, DecodeState& work, std::vector<uint8_t>& out) {
            // The decoded length goes before the key table here, whereas spbDecode takes the size
            // of out as its last argument.
            return lzssDecode(f, 0, static_cast<uint32_t>(out.size()), identity(), work, out.data());
        });
}
BENCHMARK(BM_LzssDecode)->Arg(0)->Arg(1);

// A game directory under /tmp holding one NSA archive; removed at exit.
struct BenchGame {
    std::string dir;
    BenchGame() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/korvane-bench-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~BenchGame() { std::system(("rm -rf '" + dir + "'").c_str()); }
    // The reader joins root and file name without a separator, so the slash has to be included.
    std::string root() const { return dir + "/"; }
    void write(const std::string& name, const std::string& bytes) const {
        FILE* f = fopen((dir + "/" + name).c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
};

// 32 MB of 16-bit stereo sound: two tones, a slow sweep and some hiss.
std::string soundTrack() {
    // Four bytes per stereo frame make 8,388,608 frames, about 190 seconds at 44,100 per second.
    const size_t samples = (32u << 20) / 4;
    std::string pcm(samples * 4, '\0');
    for (size_t i = 0; i < samples; ++i) {
        double t = i / 44100.0;
        // The tones peak at 9000 and the hiss adds -32 to 31, so the sum always fits int16_t.
        double v = 6000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * (220 + 40 * std::sin(t)) * t);
        int16_t left = static_cast<int16_t>(v + int(noiseAt(uint32_t(i)) & 63) - 32);
        int16_t right = static_cast<int16_t>(v * 0.8 + int(noiseAt(uint32_t(i) + 7u) & 63) - 32);
        memcpy(&pcm[i * 4], &left, 2);
        memcpy(&pcm[i * 4 + 2], &right, 2);
    }
    return pcm;
}

struct NbzGame {
    BenchGame game;
    // Initialised before the constructor body runs, which codes it; kept afterwards as the
    // reference for the decoded bytes and their count.
    std::string pcm = soundTrack();
    NbzGame() {
        std::string coded;
        nbzEncode(pcm, nullptr, &coded);
        std::vector<PackedEntry> entries(1);
        entries[0].name = "bgm.wav";
        entries[0].compression = COMPRESSION_NBZ;
        entries[0].data = coded;
        entries[0].decoded_length = static_cast<uint32_t>(pcm.size());
        std::string archive, error;
        buildArchive(entries, INDEX_NSA, 0, nullptr, &archive, &error);
        game.write("arc.nsa", archive);
        // The first four bytes are dropped because the bzip2 program needs its own stream header
        // at the start of the file.
        game.write("bgm.bz2", coded.substr(4));  // the same stream for the bzip2 program
    }
};

NbzGame& nbzGame() {
    // Built on first use and shared by both NBZ benchmarks, so the costly coding runs once, before
    // either timed loop; the directory goes when statics are destroyed at exit.
    static NbzGame g;
    return g;
}

void BM_NbzThroughReader(benchmark::State& state) {
    NbzGame& g = nbzGame();
    NsaReader reader(0, g.game.root().c_str(), nullptr);
    reader.openArchive(nullptr, SOURCE_NSA);
    std::vector<unsigned char> out;
    for (auto _ : state) {
        // The length query is part of the timed work; resize allocates only in the first
        // iteration, as the length stays the same.
        uint32_t length = reader.getResourceLength("bgm.wav");
        out.resize(length);
        uint32_t n = reader.readResource("bgm.wav", out.data(), nullptr);
        benchmark::DoNotOptimize(n);
    }
    // Sizes are compared first, so memcmp never reads past the shorter buffer.
    if (out.size() != g.pcm.size() || memcmp(out.data(), g.pcm.data(), out.size()) != 0)
        state.SkipWithError("NBZ did not decode to the sound");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.pcm.size()));
}
BENCHMARK(BM_NbzThroughReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_NbzBzip2Program(benchmark::State& state) {
    NbzGame& g = nbzGame();
    // The measured time includes starting the shell and the program and reading the file; the
    // output is discarded.
    std::string command = "bzip2 -dc '" + g.game.dir + "/bgm.bz2' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("bzip2 -dc failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.pcm.size()));
}
// Real time is needed here: the decoding runs in a child process, whose CPU time is not counted as
// this one's.
BENCHMARK(BM_NbzBzip2Program)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// getResourceLength of names spread over the index (and of a missing one), on
// an archive of range(0) entries.
void BM_ResourceLengthLookup(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BenchGame game;
    std::vector<PackedEntry> entries(count);
    for (int i = 0; i < count; ++i) {
        char name[64];
        snprintf(name, sizeof name, "image\\chara%05d_face.bmp", i);
        entries[i].name = name;
        entries[i].data = "0123456789";
        entries[i].decoded_length = 10;
    }
    std::string archive, error;
    buildArchive(entries, INDEX_NSA, 0, nullptr, &archive, &error);
    game.write("arc.nsa", archive);
    NsaReader reader(0, game.root().c_str(), nullptr);
    reader.openArchive(nullptr, SOURCE_NSA);
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) {
        char name[64];
        // Spreads 16 picks from first to last entry: with 20 entries, i = 1 gives 19 / 15 = 1 and
        // i = 15 gives 19. Slash and capitals differ from the stored names, so a hit relies on the
        // reader's name normalising.
        snprintf(name, sizeof name, "image/CHARA%05d_face.bmp", (count - 1) * i / 15);
        names.push_back(name);
    }
    names.push_back("image/missing.bmp");
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.getResourceLength(names[k].c_str()));
        // One lookup per iteration, cycling through 17 names, so one in 17 is the missing name.
        k = (k + 1) % names.size();
    }
}
BENCHMARK(BM_ResourceLengthLookup)->Arg(20)->Arg(20000);

}  // namespace
