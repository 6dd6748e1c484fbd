// The engine's resource readers as the definition section leaves them: the
// archive commands the script gives (arc, nsa, sar, ns2, ns3, nsadir,
// soundpressplgin) are replayed in script order on the real readers, and
// every resource name is then looked up as the engine would.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "check/script_check.h"

class ArchiveReader;
class PlatformPathCache;

class ResourceFinder : public ResourceLookup {
public:
    // resource_root: the game directory as an engine path ending in '\';
    // key_table: 256 bytes, or null; paths: what the file system answered
    // so far, shared with the caller (null: the finder keeps its own).
    ResourceFinder(std::string resource_root, const uint8_t* key_table, PlatformPathCache* paths = nullptr);
    ~ResourceFinder() override;

    // Replays the archive commands; archives that cannot be opened are
    // reported at their line.
    void applySteps(const std::vector<ArchiveStep>& steps, Report& report);
    const char* readerKind() const;

    std::string problem(const std::string& name, ResourceKind kind) override;

private:
    // False (with a finding) when a file the reader would open is not a
    // regular file: opening a pipe or a device would hang or never end.
    bool openable(const std::string& name, int line, const char* command, Report& report) const;
    void openNsa(const ArchiveStep& step, Report& report);
    // What the reader's getResourceLength gives, with the loose file looked
    // up in the listings instead of opened (it is opened only when its
    // length must be decoded from it).
    uint32_t resourceLength(const std::string& name, const std::string& loose);

    std::unique_ptr<PlatformPathCache> own_paths;
    PlatformPathCache* paths;
    std::string root;
    uint8_t key[256];
    bool has_key = false;
    std::unique_ptr<ArchiveReader> reader;
    int nsa_variant = 0;
    std::optional<std::string> nsa_directory;
    std::unordered_set<std::string> sar_names;  // archives the SAR reader holds, upper case
    std::string last_nsa;  // variant and directory of the NSA reader in use
};

// 1: a regular file; 0: nothing there; -1: something else (a directory, a pipe, a device).
int hostFileKind(PlatformPathCache& paths, const std::string& engine_path);
