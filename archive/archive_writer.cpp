/*
 * Serialises packed entries into one archive image in memory. buildArchive first validates the
 * entries and totals their sizes, because the data base in the index header must be known before
 * any record is written. IndexWriter then emits the header and records, and the data follows in
 * the same entry order, on which the recorded offsets depend.
 */
#include "archive/archive_writer.h"

namespace {

class IndexWriter {
public:
    IndexWriter(std::string& out, const uint8_t* inverse_key) : out_(out), key_(inverse_key) {}
    // The table must undo the reader's: key_table[inverse_key[b]] has to equal b.
    void byte(uint8_t b) { out_.push_back(static_cast<char>(key_ ? key_[b] : b)); }
    void number(int bytes, uint32_t v) {
        for (int i = bytes - 1; i >= 0; --i) byte(static_cast<uint8_t>(v >> (8 * i)));
    }

private:
    std::string& out_;
    const uint8_t* key_;
};

}  // namespace

bool buildArchive(const std::vector<PackedEntry>& entries, IndexLayout layout, uint32_t header_skip,
                  const uint8_t* inverse_key, std::string* out, std::string* error) {
    if (entries.size() > 0xFFFF) {
        *error = "more than 65535 entries";
        return false;
    }
    uint64_t index_size = 6;
    uint64_t data_size = 0;
    for (const PackedEntry& e : entries) {
        if (e.name.empty() || e.name.size() > MAX_ENTRY_NAME || e.name.find('\0') != std::string::npos) {
            *error = "entry name empty, longer than 255 bytes or holding a 0 byte: " + e.name;
            return false;
        }
        // Must match the record loop below: an NSA entry with a 5-byte name takes 5 + 1 + 13 = 19
        // bytes, a SAR one 14.
        index_size += e.name.size() + 1 + (layout == INDEX_NSA ? 13 : 8);
        data_size += e.data.size();
    }
    if (header_skip + index_size + data_size > UINT32_MAX) {
        *error = "archive larger than 4 GB";
        return false;
    }
    // Nothing touches *out before this point, so a rejected build leaves its old contents.
    out->clear();
    out->reserve(header_skip + index_size + data_size);
    out->append(header_skip, '\0');
    IndexWriter index(*out, inverse_key);
    index.number(2, static_cast<uint32_t>(entries.size()));
    // The data base counts from after the skipped bytes.
    index.number(4, static_cast<uint32_t>(index_size));
    // Relative to the data base; the size check above keeps it from overflowing.
    uint32_t offset = 0;
    for (const PackedEntry& e : entries) {
        for (char c : e.name) index.byte(static_cast<uint8_t>(c));
        index.byte(0);
        if (layout == INDEX_NSA) index.byte(static_cast<uint8_t>(e.compression));
        index.number(4, offset);
        index.number(4, static_cast<uint32_t>(e.data.size()));
        if (layout == INDEX_NSA) index.number(4, e.decoded_length);
        offset += static_cast<uint32_t>(e.data.size());
    }
    for (const PackedEntry& e : entries) out->append(e.data);
    return true;
}
