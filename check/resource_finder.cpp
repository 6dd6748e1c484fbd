/*
 * Answers whether a named resource can be read, using one reader that changes class as archive
 * commands are replayed. It starts as a loose-file reader, becomes a SAR reader at the first arc
 * that passes the file check, and an NSA reader at nsa, ns2 or ns3; NSA is final, so later arcs
 * are skipped. Lookups ask whichever reader is left, so applySteps must run before problem. File
 * kinds come from the path cache, which is asked before an archive is opened.
 */
#include "check/resource_finder.h"

#include <cstring>

#include "archive/nsa_reader.h"
#include "archive/plain_reader.h"
#include "archive/sar_reader.h"
#include "platform/platform.h"

int hostFileKind(PlatformPathCache& paths, const std::string& engine_path) {
    return paths.fileKind(engine_path.c_str());
}

// own_paths is declared before paths, so the finder's own cache exists by the time paths takes its
// address.
ResourceFinder::ResourceFinder(std::string resource_root, const uint8_t* key_table, PlatformPathCache* shared_paths)
    : own_paths(shared_paths ? nullptr : new PlatformPathCache),
      paths(shared_paths ? shared_paths : own_paths.get()),
      root(std::move(resource_root)) {
    has_key = key_table != nullptr;
    // Without a table the key maps each byte to itself, but readers are then given null; has_key
    // decides, not the contents of key.
    for (int i = 0; i < 256; ++i) key[i] = key_table ? key_table[i] : static_cast<uint8_t>(i);
    reader = std::make_unique<PlainReader>(root.c_str(), has_key ? key : nullptr);
    reader->openArchive(nullptr, 0);
}

ResourceFinder::~ResourceFinder() = default;

const char* ResourceFinder::readerKind() const { return reader->getReaderKind(); }

// A missing file passes here, since its kind is 0; reporting it is left to the caller's
// openArchive.
bool ResourceFinder::openable(const std::string& name, int line, const char* command, Report& report) const {
    if (hostFileKind(*paths, root + name) >= 0) return true;
    report.error(line, std::string(command) + ": the archive \"" + name + "\" is not a regular file");
    return false;
}

void ResourceFinder::applySteps(const std::vector<ArchiveStep>& steps, Report& report) {
    for (const ArchiveStep& step : steps) {
        switch (step.kind) {
            case ArchiveStep::Arc: {
                const std::string kind = reader->getReaderKind();
                if (kind == "nsa") break;  // an NSA reader takes no further archives
                std::string upper = step.text;
                for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
                if (kind == "sar" && sar_names.count(upper)) break;  // already open: nothing new
                if (!openable(step.text, step.line, "arc", report)) break;
                // The first arc replaces the loose-file reader; later ones add to the same SAR
                // reader. Only archives that opened enter sar_names, so a.sar then A.SAR opens
                // once, while a failed name is tried and reported again.
                if (kind == "direct") {
                    reader = std::make_unique<SarReader>(root.c_str(), has_key ? key : nullptr);
                    sar_names.clear();
                    last_nsa.clear();
                }
                if (reader->openArchive(step.text.c_str(), 0) != 0)
                    report.error(step.line, "arc: the archive \"" + step.text + "\" cannot be opened");
                else
                    sar_names.insert(upper);
                break;
            }
            case ArchiveStep::Ns2:
            case ArchiveStep::Ns3:
            case ArchiveStep::Nsa:
                // Plain nsa keeps the variant set earlier: ns2 followed by nsa still gives 1, and
                // openNsa sees the same identity and returns.
                if (step.kind != ArchiveStep::Nsa) nsa_variant = step.kind == ArchiveStep::Ns2 ? 1 : 2;
                openNsa(step, report);
                break;
            case ArchiveStep::NsaDir:
                // Takes effect at the next openNsa; a reader already open is unchanged.
                nsa_directory = step.text + '\\';
                break;
            case ArchiveStep::Plugin: {
                std::string head = step.text.substr(0, 12);
                for (char& c : head) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                if (head != "nbzplgin.dll") {
                    report.note(step.line, "soundpressplgin: the plug-in \"" + step.text + "\" is not available");
                    break;
                }
                const size_t bar = step.text.find('|');
                if (bar != std::string::npos) reader->registerExtension(step.text.c_str() + bar + 1, COMPRESSION_NBZ);
                break;
            }
        }
    }
}

void ResourceFinder::openNsa(const ArchiveStep& step, Report& report) {
    // The same reader again (a script that repeats the command) reads nothing new.
    const std::string prefix = nsa_directory ? *nsa_directory : std::string();
    const std::string identity = std::to_string(nsa_variant) + "|" + prefix;
    if (identity == last_nsa && std::strcmp(reader->getReaderKind(), "nsa") == 0) return;
    const char* extension = has_key ? "___" : "nsa";
    // With directory dat the names are arc.sar, dat\arc.nsa, dat\arc1.nsa and so on; arc.sar never
    // takes the prefix.
    std::vector<std::string> names{"arc.sar", prefix + "arc." + extension};
    for (int i = 1; i <= NsaReader::MAX_EXTRA_ARCHIVES; ++i)
        names.push_back(prefix + "arc" + std::to_string(i) + "." + extension);
    // One irregular file abandons the command, leaving the previous reader and last_nsa untouched.
    for (const std::string& name : names)
        if (!openable(name, step.line, "nsa", report)) return;
    reader = std::make_unique<NsaReader>(nsa_variant, root.c_str(), has_key ? key : nullptr);
    sar_names.clear();
    // Recorded before the open is tried, so repeating a failed command does not report it twice.
    last_nsa = identity;
    if (reader->openArchive(nsa_directory ? nsa_directory->c_str() : nullptr, SOURCE_NSA) != 0)
        report.error(step.line, "nsa: neither arc.sar nor " + prefix + "arc." + extension + " can be opened");
}

uint32_t ResourceFinder::resourceLength(const std::string& name, const std::string& loose) {
    uint64_t size = 0;
    bool readable = false;
    // A usable loose file wins over the archives. One that is empty or longer than UINT32_MAX
    // falls through to them.
    if (paths->fileKind((root + loose).c_str(), &size, &readable) == 1 && readable && loose.size() >= 3) {
        // A loose file of a decoded kind says its length in its header.
        const CompressionKind kind = static_cast<PlainReader&>(*reader).getRegisteredCompressionType(loose.c_str());
        if (kind == COMPRESSION_SPB || kind == COMPRESSION_NBZ) return reader->getResourceLength(name.c_str());
        if (size != 0 && size <= UINT32_MAX) return static_cast<uint32_t>(size);
    }
    const char* kind = reader->getReaderKind();
    if (std::strcmp(kind, "nsa") == 0) return static_cast<NsaReader&>(*reader).archivedLength(name.c_str());
    if (std::strcmp(kind, "sar") == 0) return static_cast<SarReader&>(*reader).archivedLength(name.c_str());
    return 0;
}

// The result completes the caller's sentence; empty means nothing is wrong. An irregular loose
// path is reported even when an archive holds the name.
std::string ResourceFinder::problem(const std::string& name, ResourceKind) {
    const std::string loose = PlainReader::looseFileName(name.c_str());
    if (hostFileKind(*paths, root + loose) < 0) return "is not a regular file";
    if (resourceLength(name, loose) != 0) return std::string();
    return "is not found";
}
