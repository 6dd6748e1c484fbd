#include "check/game_check.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "check/resource_finder.h"
#include "check/script_check.h"
#include "check/script_files.h"
#include "platform/platform.h"
#include "script/key_table.h"
#include "script/script_source.h"

namespace {

constexpr const char* PROGRAM = "korvane-check";

// A file mapped for reading, unmapped when it goes.
struct MappedFile {
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept : bytes(other.bytes), length(other.length) { other.bytes = nullptr; }
    ~MappedFile() {
        if (bytes) munmap(const_cast<uint8_t*>(bytes), length);
    }
};

bool mapFile(const std::string& host_path, MappedFile* file) {
    const int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > 0) {
        int flags = MAP_PRIVATE;
#if defined(MAP_POPULATE)
        flags |= MAP_POPULATE;
#endif
        void* at = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, flags, fd, 0);
        ok = at != MAP_FAILED;
        if (ok) {
            file->bytes = static_cast<const uint8_t*>(at);
            file->length = static_cast<size_t>(st.st_size);
        }
    }
    close(fd);
    return ok;
}

// A script in several numbered parts, read once: each part mapped, its lines
// counted, and the parts handed to the engine's loader as they lie. False
// (nothing loaded) when a part cannot be mapped or the parts grew past the
// bound since they were found.
bool loadParts(PlatformPathCache& paths, const std::string& root, const ScriptFiles& files, ScriptSource& source,
               ScriptLineMap* map) {
    std::vector<MappedFile> mapped(files.names.size());
    std::vector<std::pair<const uint8_t*, size_t>> parts;
    uint64_t total = 0;
    for (size_t i = 0; i < files.names.size(); ++i) {
        if (!mapFile(paths.hostPath((root + files.names[i]).c_str()), &mapped[i])) return false;
        total += mapped[i].length;
        parts.emplace_back(mapped[i].bytes, mapped[i].length);
    }
    if (total + files.names.size() > MAX_SCRIPT_BYTES) return false;  // each part closed by one more line feed
    for (size_t i = 0; i < files.names.size(); ++i)
        map->addPart(files.names[i], loadedLineCount(mapped[i].bytes, mapped[i].length));
    source.loadScriptFromParts(parts, ScriptForm::Plain);
    return true;
}

}  // namespace

int checkGame(const CheckOptions& options, FILE* out, FILE* err) {
    const std::string& game = options.game;
    struct stat st;
    if (stat(game.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(err, "%s: %s: not a game directory\n", PROGRAM, game.c_str());
        return CHECK_FAULTS;
    }
    const std::string root = game + '\\';

    uint8_t key_table[256];
    bool has_key = false;
    if (!options.key_exe.empty()) {
        switch (scanKeyTableFile(options.key_exe, key_table)) {
            case KeyTableStatus::Found: has_key = true; break;
            case KeyTableStatus::NotFound:
                std::fprintf(err, "%s: %s holds no key table\n", PROGRAM, options.key_exe.c_str());
                return CHECK_FAULTS;
            case KeyTableStatus::CannotOpen:
                std::fprintf(err, "%s: %s cannot be opened\n", PROGRAM, options.key_exe.c_str());
                return CHECK_FAULTS;
        }
    }

    // What the file system answers is kept for the whole check: the script's
    // names, the archives, the resources and the font are each asked for
    // once, and the names missed in a directory answered from one listing.
    PlatformPathCache paths;
    // What the loader would read, screened first: it takes every name it
    // finds for a script file.
    const ScriptFiles files = findScriptFiles(root, paths);
    if (!files.irregular.empty()) {
        std::fprintf(err, "%s: %s/%s is not a regular file; the script cannot be loaded\n", PROGRAM, game.c_str(),
                     files.irregular.front().c_str());
        return CHECK_FAULTS;
    }
    if (files.names.empty()) {
        std::fprintf(err, "%s: %s: no script (0.txt, 00.txt, nscr_sec.dat, nscript.___ or nscript.dat)\n", PROGRAM,
                     game.c_str());
        return CHECK_FAULTS;
    }
    if (files.total_bytes > MAX_SCRIPT_BYTES) {
        std::fprintf(err, "%s: %s: the script files hold %llu bytes, more than the %llu checked\n", PROGRAM,
                     game.c_str(), static_cast<unsigned long long>(files.total_bytes),
                     static_cast<unsigned long long>(MAX_SCRIPT_BYTES));
        return CHECK_FAULTS;
    }
    if (files.form == ScriptForm::KeyTable && !has_key) {
        std::fprintf(err, "%s: %s/%s needs the key table: give the game's executable with --key-exe\n", PROGRAM,
                     game.c_str(), files.names.front().c_str());
        return CHECK_FAULTS;
    }

    auto source = std::make_unique<ScriptSource>();
    source->setFatalExit([err] {
        std::fprintf(err, "%s: the script cannot be loaded\n", PROGRAM);
        std::fflush(err);
        std::exit(CHECK_FAULTS);
    });
    if (has_key) source->installKeyTable(key_table);
    ScriptLineMap map;
    const bool several = files.form == ScriptForm::Plain && files.names.size() > 1;
    if (!several || !loadParts(paths, root, files, *source, &map)) {
        // One file is the whole script; parts that cannot be mapped are read
        // by the loader itself, and their lines are then not known.
        if (source->loadScript(root) != 0) return CHECK_FAULTS;
        map.addPart(several ? "(script)" : files.names.front(), 1 << 30);
    }

    ScriptCheck check(*source);
    check.walk(options.threads);

    if (several && map.lineCount() != check.lineFeeds()) {
        // Lines the parts do not account for: given in the joined script.
        map = ScriptLineMap();
        map.addPart("(script)", 1 << 30);
    }

    ResourceFinder finder(root, has_key ? key_table : nullptr, &paths);
    finder.applySteps(check.archiveSteps(), check.report());
    const std::string font = options.font.empty() ? root + "default.ttf" : options.font;
    if (hostFileKind(paths, font) != 1) {
        if (options.font.empty())
            check.report().error(-1, "default.ttf is missing: the engine cannot open its font (unless --font names one)");
        else
            check.report().error(-1, "the font file " + options.font + " is missing");
    }
    check.finish(finder);

    const Report& report = check.report();
    report.print(out, game, [&map](int line) { return map.locate(line); });
    std::fprintf(out, "%s: %d error%s, %d note%s\n", game.c_str(), report.errorCount(),
                 report.errorCount() == 1 ? "" : "s", report.noteCount(), report.noteCount() == 1 ? "" : "s");
    return report.errorCount() > 0 ? CHECK_FAULTS : CHECK_CLEAN;
}
