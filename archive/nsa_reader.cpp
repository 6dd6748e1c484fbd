/*
 * Serves resources from a main archive and its numbered extras, or acts wholly as the SAR base
 * class. sar_mode decides which: it starts true and openArchive clears it once the SAR archive
 * fails to open, so the lookups test it first and forward to SarReader while it holds. Otherwise
 * they try the loose file, then hand the list from nsaArchives to the search helpers of the base
 * class.
 */
#include "archive/nsa_reader.h"

#include "archive/archive_messages.h"

namespace am = archive_messages;

NsaReader::NsaReader(int skip, const char* root, const uint8_t* table)
    : SarReader(root, table),
      header_skip(skip < 0 ? 0 : skip),
      archive_extension(table ? am::NSA_KEYED_EXTENSION : am::NSA_PLAIN_EXTENSION) {}

NsaReader::~NsaReader() {
    for (int i = MAX_EXTRA_ARCHIVES; i-- > 0;) extra_archives[i].close();
}

// Returns 0 with sar_mode still true when the SAR archive opens. A missing main archive is an
// error (-1), while missing extras are not.
int NsaReader::openArchive(const char* nsa_directory, int kind) {
    if (SarReader::openArchive(am::SAR_ARCHIVE_NAME, SOURCE_SAR) == 0) return 0;
    sar_mode = false;
    const char* prefix = nsa_directory ? nsa_directory : "";
    const IndexLayout layout = kind == SOURCE_SAR ? INDEX_SAR : INDEX_NSA;

    char name[600];
    snprintf(name, sizeof name, am::NSA_NAME_FORMAT, prefix, am::NSA_MAIN_STEM, archive_extension);
    if (!openIndexed(main_archive, name, layout, static_cast<uint32_t>(header_skip))) {
        fprintf(stderr, am::CANT_OPEN_FILE, name);
        return -1;
    }
    // The first missing number ends the search: with extras 1, 2 and 4 present, only 1 and 2 are
    // opened and extra_count is 2.
    for (int i = 1; i <= MAX_EXTRA_ARCHIVES; ++i) {
        char stem[16];
        snprintf(stem, sizeof stem, am::NSA_EXTRA_STEM, i);
        snprintf(name, sizeof name, am::NSA_NAME_FORMAT, prefix, stem, archive_extension);
        ArchiveFile& extra = extra_archives[i - 1];
        if (!openIndexed(extra, name, layout, static_cast<uint32_t>(header_skip))) break;
        extra.file_name = stem;
        extra_count = i;
    }
    return 0;
}

const char* NsaReader::getReaderKind() { return "nsa"; }

std::vector<ArchiveFile*> NsaReader::nsaArchives() {
    std::vector<ArchiveFile*> list;
    list.push_back(&main_archive);
    for (int i = 0; i < extra_count; ++i) list.push_back(&extra_archives[i]);
    return list;
}

int NsaReader::getEntryCount() {
    // Served from arc.sar, the reader is a SAR reader in everything.
    if (sar_mode) return SarReader::getEntryCount();
    size_t total = 0;
    for (ArchiveFile* a : nsaArchives()) total += a->entries.size();
    return static_cast<int>(total);
}

// The index runs on across the archives: with 10 entries in the main archive and 5 in the first
// extra, index 12 is entry 2 of the extra. Past the end, the main archive's first entry is
// returned if there is one.
ArchiveEntry NsaReader::getFileByIndex(uint32_t index) {
    if (sar_mode) return SarReader::getFileByIndex(index);
    uint32_t remaining;
    ArchiveEntry* entry = entryAt(nsaArchives(), index, &remaining);
    if (entry) return *entry;
    fprintf(stderr, am::NSA_INDEX_OUT_OF_RANGE, static_cast<int>(remaining));
    return main_archive.entries.empty() ? ArchiveEntry() : main_archive.entries[0];
}

uint32_t NsaReader::getResourceLength(const char* name) {
    if (sar_mode) return SarReader::getResourceLength(name);
    uint32_t length = PlainReader::getResourceLength(name);
    if (length != 0) return length;
    return archivedLength(name);
}

uint32_t NsaReader::archivedLength(const char* name) {
    if (sar_mode) return SarReader::archivedLength(name);
    // With false, an entry of length 0 does not end the search, so a later archive can still
    // supply the name.
    return lengthIn(nsaArchives(), name, false);
}

uint32_t NsaReader::readResource(const char* name, unsigned char* buffer, int* location) {
    if (sar_mode) return SarReader::readResource(name, buffer, location);
    uint32_t loose_length;
    uint32_t count = readLooseFile(name, buffer, location, &loose_length);
    if (count != 0) return count;
    // A loose file that reported a length but gave no bytes still fixes the capacity, since the
    // client sized its buffer by that length.
    uint32_t capacity = loose_length ? loose_length : lengthIn(nsaArchives(), name, false);
    count = readIn(nsaArchives(), name, buffer, capacity);
    if (count == 0) return 0;
    if (location) *location = SOURCE_NSA;
    return count;
}
