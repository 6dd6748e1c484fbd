// The SPB decoder on arbitrary data: the header's length, then a decode into a
// buffer of exactly that size.
#include <cstdint>
#include <vector>

#include "archive/decoders.h"
#include "fuzz/archive_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = openFuzzInput(data, size);
    if (!file) return 0;
    const uint8_t* key = fuzzKeyTable(false);
    uint32_t length = spbDecodedLength(file, 0, key);
    if (length > 0 && length <= FUZZ_DECODE_LIMIT) {
        std::vector<uint8_t> out(length);
        DecodeState state;
        if (spbDecode(file, 0, key, state, out.data(), length) != length) __builtin_trap();
    }
    fclose(file);
    return 0;
}
