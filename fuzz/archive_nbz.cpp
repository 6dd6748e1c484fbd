// The NBZ decoder on arbitrary data: the prefix's length, then a decode into a
// buffer of exactly that size.
#include <cstdint>
#include <vector>

#include "archive/decoders.h"
#include "fuzz/archive_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = openFuzzInput(data, size);
    if (!file) return 0;
    const uint8_t* key = fuzzKeyTable(false);
    uint32_t length = nbzDecodedLength(file, 0, key);
    if (length <= FUZZ_DECODE_LIMIT) {
        std::vector<uint8_t> out(length);
        if (nbzDecode(file, 0, key, false, out.data(), length) > length) __builtin_trap();
    }
    fclose(file);
    return 0;
}
