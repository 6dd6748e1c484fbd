// The one interface through which the engine reads resources by name: pictures,
// sounds, music and the names `fileexist` tests. A reader hides whether the bytes
// come from a loose file, a SAR archive or an NSA archive, and whether they were
// stored plainly or encoded (SPB, LZSS, NBZ); clients always receive the bytes of
// an ordinary file.
//
// Calling order expected of every client:
//     uint32_t length = reader->getResourceLength(name);   // 0: no such resource
//     std::vector<unsigned char> bytes(length);
//     int location;
//     reader->readResource(name, bytes.data(), &location);
// Clients that only test existence call getResourceLength alone.
#pragma once

#include <cstdint>

// How an entry's bytes are stored. The values are also the codes stored in NSA
// index records, so they must not change.
enum CompressionKind : int {
    COMPRESSION_NONE = 0,
    COMPRESSION_SPB = 1,   // picture coding; decodes to a 24-bit bottom-up BMP
    COMPRESSION_LZSS = 2,  // 256-byte window, literal flag 1
    COMPRESSION_NBZ = 4,   // 4-byte big-endian length, then a bzip2 stream
};

// Where readResource found the bytes (stored into *location). Also the index
// layout selector of openArchive.
enum SourceKind : int {
    SOURCE_DIRECTORY = 0,  // a loose file under the game directory
    SOURCE_SAR = 1,
    SOURCE_NSA = 2,
};

// One catalogue entry.
struct ArchiveEntry {
    const char* name = nullptr;  // upper-cased, '\' separated; points into the archive's name block
    CompressionKind compression = COMPRESSION_NONE;
    uint32_t offset = 0;          // absolute file position of the entry's first byte
    uint32_t stored_length = 0;   // bytes occupied in the archive
    uint32_t decoded_length = 0;  // 0 for SPB and NBZ until first demand
};

class ArchiveReader {
public:
    // Closes every file the reader opened and frees everything it allocated.
    virtual ~ArchiveReader() = default;

    // name: archive file name (may be null); kind: SOURCE_SAR or SOURCE_NSA selects
    // the index layout, 0 for none. 0 on success, -1 on failure.
    virtual int openArchive(const char* name, int kind) = 0;
    // Closes the SAR archives the reader holds. Always 0.
    virtual int closeArchives() = 0;
    // "direct", "sar" or "nsa".
    virtual const char* getReaderKind() = 0;
    // Number of catalogue entries over all opened archives.
    virtual int getEntryCount() = 0;
    // Appends (ext upper-cased, compression) to the extension list; first match wins.
    virtual void registerExtension(const char* ext, CompressionKind compression) = 0;
    // Entry at a running index over all archives; an empty entry when out of range.
    virtual ArchiveEntry getFileByIndex(uint32_t index) = 0;
    // Decoded length of the named resource; 0 means not found.
    virtual uint32_t getResourceLength(const char* name) = 0;
    // Stores the decoded bytes into buffer (at least getResourceLength(name) bytes;
    // never more than that is written) and, when location is not null, where
    // they came from (a SarReader stores SOURCE_SAR even when nothing was found).
    // Number of bytes stored; 0 means not found.
    virtual uint32_t readResource(const char* name, unsigned char* buffer, int* location) = 0;

protected:
    ArchiveReader() = default;
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;
};
