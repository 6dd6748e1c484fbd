// The LZSS decoder on arbitrary data, with the decoded length taken from the
// first three bytes (up to 1 MB) and the stream from the rest.
#include <cstdint>
#include <vector>

#include "archive/decoders.h"
#include "fuzz/archive_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t length = (uint32_t(data[0]) << 16 | uint32_t(data[1]) << 8 | data[2]) % FUZZ_DECODE_LIMIT;
    FILE* file = openFuzzInput(data, size);
    if (!file) return 0;
    std::vector<uint8_t> out(length);
    DecodeState state;
    uint32_t got = lzssDecode(file, 3, length, fuzzKeyTable(data[3] & 1), state, out.data());
    if (got > length) __builtin_trap();
    fclose(file);
    return 0;
}
