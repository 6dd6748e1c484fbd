#include "check/game_check.h"

#include <sys/stat.h>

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

// Lines of the loaded script per part file: parts after the first are read
// again to count them; one file is the whole script.
bool buildLineMap(const std::string& root, const ScriptFiles& files, ScriptLineMap* map) {
    if (files.form != ScriptForm::Plain || files.names.size() == 1) {
        map->addPart(files.names.front(), 1 << 30);
        return true;
    }
    // Each part read whole into one buffer, left unfilled: the sizes were
    // checked against MAX_SCRIPT_BYTES, and a part that grew since is cut
    // (the line counts then disagree with the walk's).
    const size_t room = static_cast<size_t>(files.total_bytes) + 1;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[room]);
    for (const std::string& name : files.names) {
        FILE* f = platformOpen((root + name).c_str(), "rb");
        if (!f) return false;
        size_t got = 0, n;
        while (got < room && (n = std::fread(bytes.get() + got, 1, room - got, f)) > 0) got += n;
        std::fclose(f);
        map->addPart(name, loadedLineCount(bytes.get(), got));
    }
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

    // What the loader would read, screened first: it takes every name it
    // finds for a script file.
    // What the file system answers is kept for the whole check: the script's
    // names, the archives, the resources and the font are looked up in one
    // listing of each directory.
    PlatformPathCache paths;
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
    if (source->loadScript(root) != 0) return CHECK_FAULTS;

    ScriptCheck check(*source);
    check.walk(options.threads);

    ScriptLineMap map;
    if (!buildLineMap(root, files, &map) ||
        (files.form == ScriptForm::Plain && files.names.size() > 1 && map.lineCount() != check.lineFeeds())) {
        // The parts changed while being read: lines are given in the joined script.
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
