/*
 * Turns an archive's index into entries and a name lookup, then answers name queries from them.
 * readArchiveIndex takes index bytes through the key table, keeps each name both upper-cased and
 * as stored, and clamps each record to the file. Only after the last record does it point entries
 * and lookup keys into name_block, so they stay valid only while that block is unchanged. The
 * lookup compares exact bytes, so a query goes through normalizedEntryName before
 * findArchiveEntry.
 */
#include "archive/archive_index.h"

#include <cstring>

#include "archive/decoders.h"
#include "archive/plain_reader.h"

namespace {

// Index bytes through the key table, big-endian numbers.
class IndexStream {
public:
    IndexStream(FILE* file, const uint8_t* key_table) : file_(file), key_(key_table) {}
    bool byte(uint8_t* out) {
        // An int keeps EOF apart from byte 0xFF. As c runs from 0 to 255, the key table needs 256
        // entries. The unlocked read requires that no other thread uses this FILE meanwhile.
        int c = getc_unlocked(file_);
        if (c == EOF) return false;
        *out = key_[c];
        return true;
    }
    // On a short file *out is left unchanged. Mapped bytes 01 02 give 258.
    bool number(int bytes, uint32_t* out) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            uint8_t b;
            if (!byte(&b)) return false;
            v = (v << 8) | b;
        }
        *out = v;
        return true;
    }

private:
    FILE* file_;
    const uint8_t* key_;
};

}  // namespace

ArchiveFile::~ArchiveFile() { close(); }

void ArchiveFile::close() {
    if (file) fclose(file);
    file = nullptr;
    entries.clear();
    name_block.clear();
    raw_name_block.clear();
    raw_name_offsets.clear();
    lookup.clear();
    declared_count = 0;
    index_complete = false;
}

void readArchiveIndex(ArchiveFile& archive, IndexLayout layout, uint32_t header_skip,
                      const uint8_t* key_table, PlainReader& extensions) {
    archive.entries.clear();
    archive.name_block.clear();
    archive.raw_name_block.clear();
    archive.raw_name_offsets.clear();
    archive.lookup.clear();
    archive.index_complete = false;
    archive.declared_count = 0;
    archive.file_size = fileSizeOf(archive.file);
    if (fseeko(archive.file, static_cast<off_t>(header_skip), SEEK_SET) != 0) return;

    IndexStream in(archive.file, key_table);
    uint32_t count, base;
    if (!in.number(2, &count) || !in.number(4, &base)) return;
    archive.declared_count = count;
    const uint64_t data_base = uint64_t(base) + header_skip;
    archive.base_offset = static_cast<uint32_t>(data_base);

    // A record takes at least a terminator and two (SAR) or three numbers and a
    // code (NSA): never reserve more records than the file could hold.
    const uint64_t min_record = layout == INDEX_NSA ? 14 : 9;
    uint64_t possible = archive.file_size / min_record;
    archive.entries.reserve(count < possible ? count : possible);

    std::vector<uint32_t> name_offsets;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t name_start = archive.name_block.size();
        const size_t raw_start = archive.raw_name_block.size();
        bool terminated = false;
        // Up to 256 bytes are read, 255 of name and the terminator; a 256th nonzero byte leaves
        // terminated false.
        for (size_t n = 0; n <= MAX_ENTRY_NAME; ++n) {
            uint8_t b;
            if (!in.byte(&b)) break;
            if (b == 0) {
                terminated = true;
                break;
            }
            archive.raw_name_block.push_back(static_cast<char>(b));
            if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 'a' + 'A');
            archive.name_block.push_back(static_cast<char>(b));
        }
        ArchiveEntry entry;
        uint32_t code = COMPRESSION_NONE, offset = 0, stored = 0, decoded = 0;
        // Short-circuiting reads the fields in file order; a SAR record skips the code and the
        // decoded length, which keep their defaults.
        bool ok = terminated && (layout != INDEX_NSA || in.number(1, &code)) && in.number(4, &offset) &&
                  in.number(4, &stored) && (layout != INDEX_NSA || in.number(4, &decoded));
        if (!ok) {
            archive.name_block.resize(name_start);
            archive.raw_name_block.resize(raw_start);
            break;
        }
        archive.name_block.push_back('\0');
        archive.raw_name_block.push_back('\0');
        name_offsets.push_back(static_cast<uint32_t>(name_start));
        archive.raw_name_offsets.push_back(static_cast<uint32_t>(raw_start));

        // Summed in 64 bits so a large offset cannot wrap back into the file. With data_base 100,
        // offset 50, stored 80 and a 160-byte file, 10 bytes are available and stored_length
        // becomes 10; an entry starting past the end gets 0.
        const uint64_t absolute = data_base + offset;
        const uint64_t available = absolute < archive.file_size ? archive.file_size - absolute : 0;
        entry.offset = static_cast<uint32_t>(absolute > UINT32_MAX ? UINT32_MAX : absolute);
        entry.stored_length = static_cast<uint32_t>(stored < available ? stored : available);
        entry.decoded_length = layout == INDEX_NSA ? decoded : stored;
        // SAR records always come this way, since their code stays COMPRESSION_NONE.
        if (code == COMPRESSION_NONE)
            entry.compression = extensions.getRegisteredCompressionType(archive.name_block.data() + name_start);
        else if (code == COMPRESSION_SPB || code == COMPRESSION_LZSS || code == COMPRESSION_NBZ)
            entry.compression = static_cast<CompressionKind>(code);
        else
            entry.compression = COMPRESSION_NONE;  // unknown codes are plain bytes

        switch (entry.compression) {
        case COMPRESSION_SPB:
        case COMPRESSION_NBZ:
            entry.decoded_length = 0;  // read from the data on first demand
            break;
        // The bound uses the bytes left in the file, not stored_length: 13 bytes give (104 / 13 +
        // 1) * 17 = 153, so a declared 154 becomes 0.
        case COMPRESSION_LZSS:
            // The stream may run on to the end of the file, but never further.
            if (entry.decoded_length > MAX_DECODED_LENGTH ||
                entry.decoded_length > lzssLengthBound(available))
                entry.decoded_length = 0;
            break;
        default:
            // A plain entry yields its stored bytes; it never reports more than
            // that, nor is more than it reports ever copied.
            if (entry.decoded_length > entry.stored_length) entry.decoded_length = entry.stored_length;
            break;
        }
        archive.entries.push_back(entry);
    }
    archive.index_complete = archive.entries.size() == count;
    // Growing name_block may move it, so pointers taken inside the record loop could dangle;
    // offsets were kept instead. emplace ignores a name already present, which makes the first
    // duplicate win.
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        archive.entries[i].name = archive.name_block.data() + name_offsets[i];
        archive.lookup.emplace(std::string_view(archive.entries[i].name), static_cast<uint32_t>(i));
    }
}

std::string normalizedEntryName(const char* name) {
    // The cut at 256 is one byte beyond the longest index name, so an overlong query cannot match
    // an entry by being shortened.
    std::string copy(name, strnlen(name, 256));
    for (char& c : copy) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c == '/') c = '\\';
    }
    return copy;
}

long findArchiveEntry(const ArchiveFile& archive, const std::string& normalized_name) {
    auto it = archive.lookup.find(std::string_view(normalized_name));
    return it == archive.lookup.end() ? -1 : static_cast<long>(it->second);
}
