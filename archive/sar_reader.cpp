/*
 * Keeps a list of opened archives and looks names up in them in the order they were added, after
 * trying the loose file. openIndexed or attachArchive fills an ArchiveFile with its index;
 * lengthIn and readIn then walk a list of archives, find the entry by normalized name and pass it
 * to entryLength or readEntry. These helpers take the list as a parameter, so a derived reader can
 * run the same search over archives of its own. Decoded lengths are cached in the entries, so even
 * a length query can modify them.
 */
#include "archive/sar_reader.h"

#include "archive/archive_messages.h"
#include "platform/platform.h"

SarReader::SarReader(const char* root, const uint8_t* table) : PlainReader(root, table) {}

SarReader::~SarReader() { closeArchives(); }

// The file is opened before archive is touched, so a failed open leaves its earlier contents in
// place.
bool SarReader::openIndexed(ArchiveFile& archive, const char* name, IndexLayout layout, uint32_t header_skip) {
    std::string path = resourceRoot();
    path += name;
    FILE* file = platformOpen(path.c_str(), "rb");
    if (!file) return false;
    archive.close();
    archive.file = file;
    archive.file_name = name;
    readArchiveIndex(archive, layout, header_skip, keyTable(), *this);
    return true;
}

// The archive joins the list only after it has opened, so a failure leaves the list as it was.
int SarReader::openArchive(const char* name, int) {
    if (!name) return -1;
    auto archive = std::make_unique<ArchiveFile>();
    if (!openIndexed(*archive, name, INDEX_SAR, 0)) return -1;
    archives.push_back(std::move(archive));
    return 0;
}

// Takes a file that is already open, which the new archive then holds. The returned reference
// survives later additions, because the list stores pointers and the ArchiveFile itself does not
// move; closeArchives ends its life.
ArchiveFile& SarReader::attachArchive(FILE* file, const char* name, IndexLayout layout, uint32_t header_skip) {
    auto archive = std::make_unique<ArchiveFile>();
    archive->file = file;
    archive->file_name = name ? name : "";
    readArchiveIndex(*archive, layout, header_skip, keyTable(), *this);
    archives.push_back(std::move(archive));
    return *archives.back();
}

int SarReader::closeArchives() {
    archives.clear();
    return 0;
}

const char* SarReader::getReaderKind() { return "sar"; }

// The pointers are borrowed from the reader and become invalid once closeArchives runs.
std::vector<ArchiveFile*> SarReader::sarArchives() const {
    std::vector<ArchiveFile*> list;
    list.reserve(archives.size());
    for (const auto& a : archives) list.push_back(a.get());
    return list;
}

int SarReader::getEntryCount() {
    size_t total = 0;
    for (const auto& a : archives) total += a->entries.size();
    return static_cast<int>(total);
}

// Subtracts each archive's entry count until the index falls inside one. With archives of 3 and 4
// entries, index 5 gives entry 2 of the second, while index 9 gives null and leaves *remaining at
// 2.
ArchiveEntry* SarReader::entryAt(const std::vector<ArchiveFile*>& list, uint32_t index, uint32_t* remaining) {
    for (ArchiveFile* a : list) {
        if (index < a->entries.size()) {
            *remaining = index;
            return &a->entries[index];
        }
        index -= static_cast<uint32_t>(a->entries.size());
    }
    *remaining = index;
    return nullptr;
}

ArchiveEntry SarReader::getFileByIndex(uint32_t index) {
    uint32_t remaining;
    ArchiveEntry* entry = entryAt(sarArchives(), index, &remaining);
    if (entry) return *entry;
    fprintf(stderr, archive_messages::SAR_INDEX_OUT_OF_RANGE, static_cast<int>(remaining));
    return ArchiveEntry();
}

ArchiveEntry* SarReader::findEntry(ArchiveFile& archive, const std::string& normalized_name) {
    long i = findArchiveEntry(archive, normalized_name);
    return i < 0 ? nullptr : &archive.entries[static_cast<size_t>(i)];
}

// Zero stands for a length not yet known. For SPB and NBZ it is read from the data on first use
// and kept in the entry; a result of 0 is not remembered, so the data is consulted again next
// time.
uint32_t SarReader::entryLength(ArchiveFile& archive, ArchiveEntry& entry) {
    if (entry.decoded_length == 0 &&
        (entry.compression == COMPRESSION_SPB || entry.compression == COMPRESSION_NBZ))
        entry.decoded_length = decodedLengthAt(archive.file, entry.offset, entry.compression, 0);
    return entry.decoded_length;
}

// Stores at most capacity bytes and returns how many were stored. The entry's length is settled
// first, and a length of 0 means nothing is read.
uint32_t SarReader::readEntry(ArchiveFile& archive, ArchiveEntry& entry, unsigned char* buffer,
                              uint32_t capacity) {
    uint32_t length = entryLength(archive, entry);
    if (length == 0 || capacity == 0) return 0;
    switch (entry.compression) {
    case COMPRESSION_NBZ:
    case COMPRESSION_SPB:
        return decodeAt(archive.file, entry.offset, entry.compression, buffer, capacity);
    case COMPRESSION_LZSS:
        // The LZSS decoder takes no separate capacity, so the requested length must be cut here:
        // length 5000 with capacity 4096 asks for 4096.
        return decodeLzss(archive.file, entry.offset, length < capacity ? length : capacity, buffer);
    default: {
        uint32_t want = length < capacity ? length : capacity;
        if (fseeko(archive.file, entry.offset, SEEK_SET) != 0) return 0;
        uint32_t got = static_cast<uint32_t>(fread(buffer, 1, want, archive.file));
        // Plain entries are stored through the key table too, so the bytes are mapped in place
        // after reading, and only the ones actually read.
        if (keyTablePresent()) {
            const uint8_t* key = keyTable();
            for (uint32_t i = 0; i < got; ++i) buffer[i] = key[buffer[i]];
        }
        return got;
    }
    }
}

// stop_at_first settles what an entry of length 0 means. If the first archive holding the name
// gives 0 and the next gives 800, true returns 0 and false returns 800.
uint32_t SarReader::lengthIn(const std::vector<ArchiveFile*>& list, const char* name, bool stop_at_first) {
    std::string wanted = normalizedEntryName(name);
    for (ArchiveFile* a : list) {
        ArchiveEntry* entry = findEntry(*a, wanted);
        if (!entry) continue;
        uint32_t length = entryLength(*a, *entry);
        if (length != 0 || stop_at_first) return length;
    }
    return 0;
}

// An entry that yields no bytes does not end the search; the next archive holding the name is
// tried with the same capacity.
uint32_t SarReader::readIn(const std::vector<ArchiveFile*>& list, const char* name, unsigned char* buffer,
                           uint32_t capacity) {
    std::string wanted = normalizedEntryName(name);
    for (ArchiveFile* a : list) {
        ArchiveEntry* entry = findEntry(*a, wanted);
        if (!entry) continue;
        uint32_t count = readEntry(*a, *entry, buffer, capacity);
        if (count != 0) return count;
    }
    return 0;
}

uint32_t SarReader::getResourceLength(const char* name) {
    uint32_t length = PlainReader::getResourceLength(name);
    if (length != 0) return length;
    return archivedLength(name);
}

uint32_t SarReader::archivedLength(const char* name) { return lengthIn(sarArchives(), name, true); }

uint32_t SarReader::readResource(const char* name, unsigned char* buffer, int* location) {
    uint32_t loose_length;
    uint32_t count = readLooseFile(name, buffer, location, &loose_length);
    if (count != 0) return count;
    // The client allocated what getResourceLength reported: later archives may
    // hold a longer entry of the same name, which must not overrun the buffer.
    uint32_t capacity = loose_length ? loose_length : lengthIn(sarArchives(), name, true);
    // If the reported length was 0, capacity is 0 and readEntry refuses every entry, so the buffer
    // is not written.
    count = readIn(sarArchives(), name, buffer, capacity);
    if (location) *location = SOURCE_SAR;
    return count;
}
