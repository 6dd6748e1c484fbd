// SAR and NSA index parsing, then every entry looked up and read as a client
// would: the length, a buffer of exactly that size, the bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "archive/sar_reader.h"
#include "fuzz/archive_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // First byte: layout, header skip and key table; the rest is the archive.
    const uint8_t control = data[0];
    FILE* file = openFuzzInput(data + 1, size - 1);
    if (!file) return 0;
    const IndexLayout layout = (control & 1) ? INDEX_NSA : INDEX_SAR;
    const uint32_t skip = (control >> 1) % 3;
    const bool keyed = (control & 8) != 0;
    SarReader reader(nullptr, keyed ? fuzzKeyTable(true) : nullptr);
    if (control & 16) reader.registerExtension("wav", COMPRESSION_NBZ);
    ArchiveFile& archive = reader.attachArchive(file, "fuzz", layout, skip);
    for (size_t i = 0; i < archive.entries.size() && i < 64; ++i) {
        ArchiveEntry& entry = archive.entries[i];
        if (findArchiveEntry(archive, entry.name) > static_cast<long>(i)) __builtin_trap();
        uint32_t length = reader.entryLength(archive, entry);
        if (length > FUZZ_DECODE_LIMIT) continue;
        std::vector<unsigned char> buffer(length);
        uint32_t got = reader.readEntry(archive, entry, buffer.data(), length);
        if (got > length) __builtin_trap();
    }
    return 0;
}
