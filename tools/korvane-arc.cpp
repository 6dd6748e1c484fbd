// korvane-arc: lists, unpacks and builds the resource archives the engine reads.
// Everything goes through the engine's own readers, so what this tool shows or
// extracts is exactly what a game receives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/decoders.h"
#include "archive/encoders.h"
#include "archive/key_table.h"
#include "archive/sar_reader.h"
#include "platform/platform.h"
#include "script/key_table.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
// Largest executable searched for a key table; games' executables are a few MB.
constexpr size_t MAX_KEY_EXE_LENGTH = 512u << 20;

const char* const USAGE =
    "Usage: korvane-arc [OPTION...] list ARCHIVE\n"
    "       korvane-arc [OPTION...] extract ARCHIVE [-C DIR] [NAME...]\n"
    "       korvane-arc [OPTION...] create [--compress KIND] ARCHIVE FILE...\n"
    "Look into, unpack and build SAR and NSA resource archives.\n"
    "\n"
    "  list      one line per entry: name, compression (none, spb, lzss, nbz),\n"
    "            stored length, decoded length, separated by tabs\n"
    "  extract   write the decoded bytes of the named entries (all when none is\n"
    "            named) under DIR (default: the current directory)\n"
    "  create    build ARCHIVE from the FILEs; entry names are the relative paths\n"
    "            as given, with '/' stored as '\\'\n"
    "\n"
    "Options:\n"
    "  --sar, --nsa          archive kind (default: .sar names are SAR, others NSA)\n"
    "  --header-skip N       bytes before the index (1 for ns2, 2 for ns3 archives)\n"
    "  --key-exe FILE        executable holding the key table of a keyed game\n"
    "  --compress KIND       none, lzss, spb (24-bit BMP pictures), nbz, or auto\n"
    "                        (the smallest that reads back unchanged); NSA only\n"
    "  -C DIR                directory to extract into\n"
    "  -h, --help            show this help\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 bad usage.\n";

struct Options {
    std::string verb;
    std::string archive;
    std::vector<std::string> operands;  // NAMEs or FILEs
    int kind = 0;                       // 0: from the archive's name
    uint32_t header_skip = 0;
    std::string key_exe;
    std::string compress = "none";
    std::string directory = ".";
};

int usageError(const char* fmt, const char* arg) {
    fprintf(stderr, "korvane-arc: ");
    fprintf(stderr, fmt, arg);
    fprintf(stderr, "\nTry 'korvane-arc --help'.\n");
    return EXIT_USAGE;
}

// Parses the command line; returns -1 to go on, else the exit status.
int parseArguments(int argc, char** argv, Options* o) {
    std::vector<std::string> positional;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* option, std::string* out) {
            if (i + 1 >= argc) return false;
            (void)option;
            *out = argv[++i];
            return true;
        };
        if (options_done || a.empty() || a[0] != '-' || a == "-") {
            positional.push_back(a);
        } else if (a == "--") {
            options_done = true;
        } else if (a == "-h" || a == "--help") {
            fputs(USAGE, stdout);
            return EXIT_OK;
        } else if (a == "--sar") {
            o->kind = SOURCE_SAR;
        } else if (a == "--nsa") {
            o->kind = SOURCE_NSA;
        } else if (a == "--header-skip") {
            std::string n;
            if (!value("--header-skip", &n)) return usageError("%s needs a number", a.c_str());
            char* end = nullptr;
            errno = 0;
            unsigned long v = strtoul(n.c_str(), &end, 10);
            if (n.empty() || *end || errno || v > 0xFFFF || n[0] == '-')
                return usageError("bad --header-skip value '%s'", n.c_str());
            o->header_skip = static_cast<uint32_t>(v);
        } else if (a == "--key-exe") {
            if (!value("--key-exe", &o->key_exe)) return usageError("%s needs a file", a.c_str());
        } else if (a == "--compress") {
            if (!value("--compress", &o->compress)) return usageError("%s needs a kind", a.c_str());
            static const char* kinds[] = {"none", "lzss", "spb", "nbz", "auto"};
            bool known = false;
            for (const char* k : kinds) known |= o->compress == k;
            if (!known) return usageError("unknown compression '%s'", o->compress.c_str());
        } else if (a == "-C") {
            if (!value("-C", &o->directory)) return usageError("%s needs a directory", a.c_str());
        } else {
            return usageError("unknown option '%s'", a.c_str());
        }
    }
    if (positional.empty()) return usageError("%s", "no command given");
    o->verb = positional[0];
    if (o->verb != "list" && o->verb != "extract" && o->verb != "create")
        return usageError("unknown command '%s'", o->verb.c_str());
    if (positional.size() < 2) return usageError("%s needs an ARCHIVE", o->verb.c_str());
    o->archive = positional[1];
    o->operands.assign(positional.begin() + 2, positional.end());
    if (o->verb == "list" && !o->operands.empty()) return usageError("%s", "list takes one ARCHIVE");
    if (o->verb == "create" && o->operands.empty()) return usageError("%s", "create needs at least one FILE");
    if (o->kind == 0) {
        const std::string& n = o->archive;
        bool sar = n.size() >= 4 && n[n.size() - 4] == '.' && tolower(n[n.size() - 3]) == 's' &&
                   tolower(n[n.size() - 2]) == 'a' && tolower(n[n.size() - 1]) == 'r';
        o->kind = sar ? SOURCE_SAR : SOURCE_NSA;
    }
    if (o->kind == SOURCE_SAR && o->compress != "none" && o->compress != "auto")
        return usageError("SAR archives store entries plainly; --compress %s needs an NSA archive",
                          o->compress.c_str());
    return -1;
}

// Shift_JIS text for the terminal (as is when it does not convert).
std::string display(const std::string& sjis) {
    std::string utf8;
    return platformSjisToUtf8(sjis, &utf8) ? utf8 : sjis;
}

// A command-line name as the archive holds names: Shift_JIS when it converts.
std::string toArchiveText(const std::string& text) {
    bool high = false;
    for (unsigned char c : text) high |= c >= 0x80;
    std::string sjis;
    if (high && platformUtf8ToSjis(text, &sjis)) return sjis;
    return text;
}

bool isSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Components of an entry name, split at '\' and '/' outside two-byte characters.
std::vector<std::string> nameComponents(const std::string& name) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '\\' || c == '/') {
            parts.emplace_back();
        } else {
            parts.back().push_back(name[i]);
            if (isSjisLead(c) && i + 1 < name.size()) parts.back().push_back(name[++i]);
        }
    }
    std::vector<std::string> kept;
    for (std::string& p : parts)
        if (!p.empty()) kept.push_back(std::move(p));
    return kept;
}

struct KeyTables {
    bool present = false;
    uint8_t table[256];
    uint8_t inverse[256];
};

int loadKeyTable(const Options& o, KeyTables* keys) {
    if (o.key_exe.empty()) return -1;
    // Read through the bounded reader: a FIFO or device given by mistake is
    // refused instead of waited on.
    std::string exe;
    PlatformRead read = platformReadHostFile(o.key_exe, MAX_KEY_EXE_LENGTH, &exe);
    FILE* f = read == PlatformRead::Ok ? fmemopen(exe.empty() ? nullptr : &exe[0], exe.size(), "rb") : nullptr;
    if (!f) {
        fprintf(stderr, "korvane-arc: %s: %s\n", o.key_exe.c_str(),
                read == PlatformRead::Missing ? strerror(errno) : platformReadProblem(read));
        return EXIT_FAILED;
    }
    bool found = findKeyTable(f, keys->table);
    fclose(f);
    if (!found) {
        fprintf(stderr, "korvane-arc: %s: no key table in this file\n", o.key_exe.c_str());
        return EXIT_FAILED;
    }
    invertKeyTable(keys->table, keys->inverse);
    keys->present = true;
    return -1;
}

const char* compressionName(CompressionKind kind) {
    switch (kind) {
    case COMPRESSION_SPB: return "spb";
    case COMPRESSION_LZSS: return "lzss";
    case COMPRESSION_NBZ: return "nbz";
    default: return "none";
    }
}

// An archive opened through the engine's reader.
struct OpenArchive {
    SarReader reader;
    ArchiveFile* archive = nullptr;
    explicit OpenArchive(const KeyTables& keys) : reader(nullptr, keys.present ? keys.table : nullptr) {}
};

bool openForReading(const Options& o, OpenArchive* open) {
    FILE* f = fopen(o.archive.c_str(), "rb");
    if (!f) {
        fprintf(stderr, "korvane-arc: %s: %s\n", o.archive.c_str(), strerror(errno));
        return false;
    }
    open->archive = &open->reader.attachArchive(f, o.archive.c_str(),
                                                o.kind == SOURCE_SAR ? INDEX_SAR : INDEX_NSA, o.header_skip);
    return true;
}

// Reports an index that ended before its declared records; true when sound.
bool indexSound(const Options& o, const ArchiveFile& a) {
    if (a.index_complete) return true;
    fprintf(stderr, "korvane-arc: %s: damaged index: %zu of %u entries readable\n", o.archive.c_str(),
            a.entries.size(), a.declared_count);
    return false;
}

int listArchive(const Options& o, const KeyTables& keys) {
    OpenArchive open(keys);
    if (!openForReading(o, &open)) return EXIT_FAILED;
    ArchiveFile& a = *open.archive;
    for (size_t i = 0; i < a.entries.size(); ++i) {
        ArchiveEntry& e = a.entries[i];
        uint32_t decoded = open.reader.entryLength(a, e);
        printf("%s\t%s\t%u\t%u\n", display(a.rawName(i)).c_str(), compressionName(e.compression), e.stored_length,
               decoded);
    }
    return indexSound(o, a) ? EXIT_OK : EXIT_FAILED;
}

// Creates DIR/name as a new file, making directories as needed, and returns its
// descriptor (-1 after a message). Refuses anything that would leave DIR (".."
// components, symbolic links on the way). An existing file of that name is
// replaced, never written into: it may be a link to a file elsewhere.
int createUnder(int dir_fd, const std::string& name) {
    std::vector<std::string> parts = nameComponents(name);
    if (parts.empty()) {
        fprintf(stderr, "korvane-arc: entry with an empty name skipped\n");
        return -1;
    }
    for (std::string& p : parts) {
        if (p == "." || p == "..") {
            fprintf(stderr, "korvane-arc: %s: refusing a name that leaves the directory\n", display(name).c_str());
            return -1;
        }
        p = display(p);
        if (p.find('/') != std::string::npos) {
            fprintf(stderr, "korvane-arc: %s: unusable file name\n", display(name).c_str());
            return -1;
        }
    }
    int fd = dup(dir_fd);
    for (size_t i = 0; i + 1 < parts.size() && fd >= 0; ++i) {
        mkdirat(fd, parts[i].c_str(), 0755);
        int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        close(fd);
        fd = next;
    }
    if (fd < 0) {
        fprintf(stderr, "korvane-arc: %s: cannot make its directory: %s\n", display(name).c_str(), strerror(errno));
        return -1;
    }
    // Remove, then create exclusively: a hard link or symbolic link under the
    // name loses that name and the file it led to is left as it was.
    if (unlinkat(fd, parts.back().c_str(), 0) != 0 && errno != ENOENT) {
        fprintf(stderr, "korvane-arc: %s: cannot replace it: %s\n", display(name).c_str(), strerror(errno));
        close(fd);
        return -1;
    }
    int out = openat(fd, parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    close(fd);
    if (out < 0) fprintf(stderr, "korvane-arc: %s: %s\n", display(name).c_str(), strerror(errno));
    return out;
}

bool writeAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Writes the decoded entry to out. NBZ entries are decoded as a stream, so time
// and memory follow what the data holds, not what its prefix claims; the other
// kinds decode to at most what their stored bytes can make (plain and LZSS) or
// to a picture of the size its header states (SPB).
bool extractEntry(const KeyTables& keys, OpenArchive& open, size_t i, int out) {
    ArchiveFile& a = *open.archive;
    ArchiveEntry& e = a.entries[i];
    uint32_t length = open.reader.entryLength(a, e);
    uint32_t got = 0;
    bool written = true;
    if (e.compression == COMPRESSION_NBZ && length != 0) {
        uint8_t identity[256];
        identityKeyTable(identity);
        struct Target {
            int fd;
            bool written;
        } target{out, true};
        DecodeSink sink = [](void* context, const uint8_t* bytes, size_t count) {
            Target* t = static_cast<Target*>(context);
            t->written = writeAll(t->fd, bytes, count);
            return t->written;
        };
        got = nbzDecodeStream(a.file, e.offset, keys.present ? keys.table : identity, keys.present, sink, &target,
                              nullptr);
        written = target.written;
    } else {
        std::vector<unsigned char> bytes(length);
        got = length ? open.reader.readEntry(a, e, bytes.data(), length) : 0;
        written = writeAll(out, bytes.data(), got);
    }
    if (!written) {
        fprintf(stderr, "korvane-arc: %s: write failed: %s\n", display(a.rawName(i)).c_str(), strerror(errno));
        return false;
    }
    if (got != length || (length == 0 && e.compression != COMPRESSION_NONE)) {
        fprintf(stderr, "korvane-arc: %s: damaged entry, %u of %u bytes decoded\n", display(a.rawName(i)).c_str(),
                got, length);
        return false;
    }
    return true;
}

int extractArchive(const Options& o, const KeyTables& keys) {
    OpenArchive open(keys);
    if (!openForReading(o, &open)) return EXIT_FAILED;
    ArchiveFile& a = *open.archive;
    bool ok = indexSound(o, a);

    // Entries to write: the named ones as the engine finds them, or every entry
    // the engine can reach (a later one of an earlier name never is).
    std::vector<size_t> chosen;
    if (o.operands.empty()) {
        for (size_t i = 0; i < a.entries.size(); ++i) {
            if (findArchiveEntry(a, a.entries[i].name) == static_cast<long>(i)) {
                chosen.push_back(i);
            } else {
                fprintf(stderr, "korvane-arc: %s: skipped, hidden by an earlier entry of the same name\n",
                        display(a.rawName(i)).c_str());
            }
        }
    } else {
        for (const std::string& name : o.operands) {
            long i = findArchiveEntry(a, normalizedEntryName(toArchiveText(name).c_str()));
            if (i < 0) {
                fprintf(stderr, "korvane-arc: %s: not in the archive\n", name.c_str());
                ok = false;
            } else {
                chosen.push_back(static_cast<size_t>(i));
            }
        }
    }

    mkdir(o.directory.c_str(), 0755);
    int dir_fd = ::open(o.directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir_fd < 0) {
        fprintf(stderr, "korvane-arc: %s: %s\n", o.directory.c_str(), strerror(errno));
        return EXIT_FAILED;
    }
    for (size_t i : chosen) {
        int out = createUnder(dir_fd, a.rawName(i));
        if (out < 0) {
            ok = false;
            continue;
        }
        bool entry_ok = extractEntry(keys, open, i, out);
        if (close(out) != 0 && entry_ok) {
            fprintf(stderr, "korvane-arc: %s: write failed\n", display(a.rawName(i)).c_str());
            entry_ok = false;
        }
        ok &= entry_ok;
    }
    close(dir_fd);
    return ok ? EXIT_OK : EXIT_FAILED;
}

// The entry name for a FILE operand: relative, '\' separated, Shift_JIS.
bool entryNameFor(const std::string& path, std::string* name) {
    if (path.empty() || path[0] == '/') return false;
    std::string out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '\\';
            out += part;
        }
        start = end + 1;
    }
    if (out.empty()) return false;
    *name = toArchiveText(out);
    return true;
}

// The smallest stored form of a file that reads back unchanged.
struct Candidate {
    CompressionKind kind;
    std::string data;
};

bool packFile(const Options& o, const KeyTables& keys, const std::string& name, const std::string& bytes,
              PackedEntry* entry) {
    const uint8_t* inverse = keys.present ? keys.inverse : nullptr;
    PlainReader typing(nullptr, nullptr);
    // The reader types plainly stored entries by extension: a plain ".spb" entry
    // would be decoded as a picture.
    bool plain_is_decoded = typing.getRegisteredCompressionType(name.c_str()) != COMPRESSION_NONE;
    bool encodable = bytes.size() <= MAX_DECODED_LENGTH && !bytes.empty();

    std::vector<Candidate> candidates;
    auto plain = [&]() {
        std::string data = bytes;
        if (inverse)
            for (char& c : data) c = static_cast<char>(inverse[static_cast<uint8_t>(c)]);
        candidates.push_back({COMPRESSION_NONE, std::move(data)});
    };
    auto spb = [&]() {
        uint32_t w, h;
        if (!isSpbCodableBitmap(bytes, &w, &h)) return false;
        candidates.push_back({COMPRESSION_SPB, spbEncode(bytes, inverse)});
        return true;
    };
    auto lzss = [&]() { candidates.push_back({COMPRESSION_LZSS, lzssEncode(bytes, inverse)}); };
    auto nbz = [&]() {
        std::string data;
        if (nbzEncode(bytes, inverse, &data)) candidates.push_back({COMPRESSION_NBZ, std::move(data)});
    };

    const std::string& how = o.kind == SOURCE_SAR ? std::string("none") : o.compress;
    if (how == "none" || !encodable) {
        plain();
    } else if (how == "spb") {
        if (!spb()) {
            fprintf(stderr, "korvane-arc: %s: not a 24-bit bitmap, stored plainly\n", display(name).c_str());
            plain();
        }
    } else if (how == "lzss") {
        lzss();
    } else if (how == "nbz") {
        nbz();
    } else {  // auto
        if (!plain_is_decoded) plain();
        spb();
        lzss();
        nbz();
    }
    if (candidates.empty()) plain();
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (candidates[i].data.size() < candidates[best].data.size()) best = i;
    if (candidates[best].kind == COMPRESSION_NONE && plain_is_decoded)
        fprintf(stderr, "korvane-arc: %s: stored plainly, the engine reads it decoded by its extension\n",
                display(name).c_str());
    entry->name = name;
    entry->compression = candidates[best].kind;
    entry->data = std::move(candidates[best].data);
    entry->decoded_length = static_cast<uint32_t>(bytes.size());
    return true;
}

// Reads every entry of the built archive back through the reader and compares.
bool verifyArchive(const Options& o, const KeyTables& keys, const std::string& image,
                   const std::vector<std::string>& sources, const std::vector<PackedEntry>& entries) {
    FILE* f = fmemopen(const_cast<char*>(image.data()), image.size(), "rb");
    if (!f) return false;
    SarReader reader(nullptr, keys.present ? keys.table : nullptr);
    ArchiveFile& a = reader.attachArchive(f, "", o.kind == SOURCE_SAR ? INDEX_SAR : INDEX_NSA, o.header_skip);
    bool ok = a.index_complete && a.entries.size() == sources.size();
    for (size_t i = 0; ok && i < sources.size(); ++i) {
        ArchiveEntry& e = a.entries[i];
        if (e.compression != entries[i].compression && entries[i].compression != COMPRESSION_NONE) ok = false;
        uint32_t length = reader.entryLength(a, e);
        std::vector<unsigned char> bytes(length);
        uint32_t got = length ? reader.readEntry(a, e, bytes.data(), length) : 0;
        bool same = got == sources[i].size() && (got == 0 || memcmp(bytes.data(), sources[i].data(), got) == 0);
        // A plain entry whose extension makes the engine decode it is reported
        // when packed; everything else must come back as it went in.
        if (!same && !(entries[i].compression == COMPRESSION_NONE && e.compression != COMPRESSION_NONE)) {
            fprintf(stderr, "korvane-arc: %s: does not read back unchanged\n", display(entries[i].name).c_str());
            ok = false;
        }
    }
    return ok;
}

int createArchive(const Options& o, const KeyTables& keys) {
    std::vector<PackedEntry> entries;
    std::vector<std::string> sources;
    std::unordered_set<std::string> seen;
    for (const std::string& path : o.operands) {
        std::string name;
        if (!entryNameFor(path, &name)) {
            fprintf(stderr, "korvane-arc: %s: entry names must be relative paths inside the game\n", path.c_str());
            return EXIT_FAILED;
        }
        if (!seen.insert(normalizedEntryName(name.c_str())).second) {
            fprintf(stderr, "korvane-arc: %s: the engine does not tell this name from an earlier one\n",
                    path.c_str());
            return EXIT_FAILED;
        }
        std::string bytes;
        PlatformRead read = platformReadHostFile(path, UINT32_MAX, &bytes);
        if (read == PlatformRead::TooLarge) {
            fprintf(stderr, "korvane-arc: %s: larger than 4 GB\n", path.c_str());
            return EXIT_FAILED;
        }
        if (read != PlatformRead::Ok) {
            fprintf(stderr, "korvane-arc: %s: %s\n", path.c_str(),
                    read == PlatformRead::Missing ? strerror(errno) : platformReadProblem(read));
            return EXIT_FAILED;
        }
        PackedEntry entry;
        packFile(o, keys, name, bytes, &entry);
        entries.push_back(std::move(entry));
        sources.push_back(std::move(bytes));
    }
    std::string image, error;
    IndexLayout layout = o.kind == SOURCE_SAR ? INDEX_SAR : INDEX_NSA;
    if (!buildArchive(entries, layout, o.header_skip, keys.present ? keys.inverse : nullptr, &image, &error)) {
        fprintf(stderr, "korvane-arc: %s: %s\n", o.archive.c_str(), error.c_str());
        return EXIT_FAILED;
    }
    if (!verifyArchive(o, keys, image, sources, entries)) {
        fprintf(stderr, "korvane-arc: %s: not written: the archive does not read back\n", o.archive.c_str());
        return EXIT_FAILED;
    }
    if (!platformWriteHostFileAtomic(o.archive, image.data(), image.size())) {
        fprintf(stderr, "korvane-arc: %s: %s\n", o.archive.c_str(), strerror(errno));
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int status = parseArguments(argc, argv, &o);
    if (status >= 0) return status;
    KeyTables keys;
    status = loadKeyTable(o, &keys);
    if (status >= 0) return status;
    if (o.verb == "list") return listArchive(o, keys);
    if (o.verb == "extract") return extractArchive(o, keys);
    return createArchive(o, keys);
}
