/*
 * Finds a resource as a regular file under the root, works out its decoded length and reads or
 * decodes it into the caller's buffer. getResourceLength and readLooseFile both go through
 * openLooseFile, so the size a client allocates by and the limit used when reading come from the
 * same calculation. The extension picks the compression kind, and decodedLengthAt and decodeAt
 * pass the key table to the decoders. Derived readers use these two helpers for archive entries as
 * well.
 */
#include "archive/plain_reader.h"

#include <sys/stat.h>

#include <cstring>

#include "archive/key_table.h"
#include "platform/platform.h"

namespace {

constexpr size_t MAX_NAME_BYTES = 256;
constexpr size_t COPY_BLOCK = 4096;

void upperAscii(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// Everything after the last '.', scanning back no further than the first byte
// (so a name without '.' gives the name minus its first byte).
std::string extensionOf(const char* name) {
    // "a.jpg" gives "JPG". Without a dot the scan stops at index 0, so "abc" gives "BC".
    size_t length = strlen(name);
    if (length == 0) return std::string();
    size_t i = length - 1;
    while (i > 0 && name[i] != '.') --i;
    std::string ext(name + i + 1, length - i - 1);
    upperAscii(ext);
    return ext;
}

}  // namespace

// Returns 0 when a seek or tell fails, which callers cannot tell from an empty file. The old
// position is restored after the seek to the end.
uint64_t fileSizeOf(FILE* file) {
    off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return 0;
    off_t end = ftello(file);
    fseeko(file, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

PlainReader::PlainReader(const char* root, const uint8_t* table)
    : resource_root(root ? root : "") {
    if (table) {
        memcpy(key_table, table, sizeof key_table);
        key_table_present = true;
    } else {
        identityKeyTable(key_table);
    }
    // Lookup takes the first match, so a later registration of one of these three extensions has
    // no effect.
    registerExtension("SPB", COMPRESSION_SPB);
    registerExtension("JPG", COMPRESSION_NONE);
    registerExtension("GIF", COMPRESSION_NONE);
}

PlainReader::~PlainReader() = default;

// With no archives to manage, opening and closing succeed without doing anything and the entry
// count stays 0.
int PlainReader::openArchive(const char*, int) { return 0; }
int PlainReader::closeArchives() { return 0; }
const char* PlainReader::getReaderKind() { return "direct"; }
int PlainReader::getEntryCount() { return 0; }
ArchiveEntry PlainReader::getFileByIndex(uint32_t) { return ArchiveEntry(); }

void PlainReader::registerExtension(const char* ext, CompressionKind compression) {
    std::string upper = ext ? ext : "";
    upperAscii(upper);
    registered_extensions.emplace_back(std::move(upper), compression);
}

// The extension is uppercased here and at registration, so ASCII case does not matter in the
// comparison.
CompressionKind PlainReader::getRegisteredCompressionType(const char* name) {
    std::string ext = extensionOf(name);
    for (const auto& pair : registered_extensions)
        if (pair.first == ext) return pair.second;
    return COMPRESSION_NONE;
}

std::string PlainReader::looseFileName(const char* name) {
    std::string converted(name, strnlen(name, MAX_NAME_BYTES));
    for (size_t i = 0; i < converted.size(); ++i) {
        if (converted[i] == '/' || converted[i] == '\\') converted[i] = '\\';
        // Steps over the byte after a lead byte, so that it is not taken for a separator.
        if (static_cast<unsigned char>(converted[i]) > 0x80) ++i;
    }
    return converted;
}

// On success the caller owns the returned file and must close it. On failure *kind and *length are
// left unset.
FILE* PlainReader::openLooseFile(const char* name, CompressionKind* kind, uint32_t* length) {
    std::string converted = looseFileName(name);
    path_buffer.assign(resource_root);
    path_buffer.append(converted);
    FILE* file = platformOpen(path_buffer.c_str(), "rb");
    if (!file) return nullptr;
    // fopen() opens directories too; only regular files are resources.
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(file);
        return nullptr;
    }
    *kind = COMPRESSION_NONE;
    *length = 0;
    if (converted.size() >= 3) {
        *kind = getRegisteredCompressionType(converted.c_str());
        uint64_t size = fileSizeOf(file);
        // A size above 4294967295 does not fit the 32-bit length and becomes 0, which
        // readLooseFile treats as nothing to read.
        uint32_t stored = size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
        if (*kind == COMPRESSION_LZSS) *kind = COMPRESSION_NONE;  // loose files are never LZSS
        *length = decodedLengthAt(file, 0, *kind, stored);
    }
    return file;
}

uint32_t PlainReader::getResourceLength(const char* name) {
    CompressionKind kind;
    uint32_t length;
    FILE* file = openLooseFile(name, &kind, &length);
    if (!file) return 0;
    fclose(file);
    return length;
}

uint32_t PlainReader::readResource(const char* name, unsigned char* buffer, int* location) {
    return readLooseFile(name, buffer, location, nullptr);
}

// Returns 0 for an absent file, a zero length or a failed read. *reported_length tells these apart
// in part: it is nonzero only if the file opened and a length was found. *location is written only
// when bytes were stored.
uint32_t PlainReader::readLooseFile(const char* name, unsigned char* buffer, int* location,
                                    uint32_t* reported_length) {
    CompressionKind kind;
    uint32_t length = 0;
    FILE* file = openLooseFile(name, &kind, &length);
    if (reported_length) *reported_length = file ? length : 0;
    if (!file) return 0;
    // A file the length lookup does not report is not read either, so a client
    // never receives more than it allocated.
    uint32_t count = 0;
    if (length > 0) {
        if (kind == COMPRESSION_NBZ || kind == COMPRESSION_SPB) {
            count = decodeAt(file, 0, kind, buffer, length);
        } else {
            // Plain loose files are copied without the key table, unlike plain archive entries. A
            // 10000-byte file is read as 4096, 4096 and 1808 bytes, and a short read ends the loop
            // with the count so far.
            fseeko(file, 0, SEEK_SET);
            while (count < length) {
                size_t want = length - count < COPY_BLOCK ? length - count : COPY_BLOCK;
                size_t got = fread(buffer + count, 1, want, file);
                count += static_cast<uint32_t>(got);
                if (got < want) break;
            }
        }
    }
    fclose(file);
    if (location && count > 0) *location = SOURCE_DIRECTORY;
    return count;
}

// LZSS takes the default branch too, because its decoded length is not read from the data; the
// caller must already have it.
uint32_t PlainReader::decodedLengthAt(FILE* file, uint32_t position, CompressionKind kind,
                                      uint32_t stored_length) {
    switch (kind) {
    case COMPRESSION_SPB: return spbDecodedLength(file, position, key_table);
    case COMPRESSION_NBZ: return nbzDecodedLength(file, position, key_table);
    default: return stored_length;
    }
}

// Any kind other than NBZ is decoded as SPB, so callers must sort out plain and LZSS data
// beforehand.
uint32_t PlainReader::decodeAt(FILE* file, uint32_t position, CompressionKind kind,
                               unsigned char* buffer, uint32_t capacity) {
    if (kind == COMPRESSION_NBZ)
        return nbzDecode(file, position, key_table, key_table_present, buffer, capacity);
    return spbDecode(file, position, key_table, decode_state, buffer, capacity);
}

uint32_t PlainReader::decodeLzss(FILE* file, uint32_t position, uint32_t decoded_length,
                                 unsigned char* buffer) {
    return lzssDecode(file, position, decoded_length, key_table, decode_state, buffer);
}
