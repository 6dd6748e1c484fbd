// Which file each line of the loaded script came from. The loader joins the
// numbered parts into one buffer (every part closed by one extra empty line);
// a report names the part and its own line instead of the joined line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/check_report.h"
#include "script/script_types.h"

// Line feeds a file adds to the loaded script: one per line end (LF, CR LF and
// a lone CR each count one) and the one the loader writes after every part.
int loadedLineCount(const uint8_t* bytes, size_t length);

class ScriptLineMap {
public:
    // Parts in loading order.
    void addPart(const std::string& file, int loaded_lines);
    // Total lines the parts account for.
    int lineCount() const { return total; }
    // The part and its 1-based line for a line of the loaded script (top = 0).
    // Lines past the last part are given on the last one.
    SourceLine locate(int line) const;
    bool empty() const { return parts.empty(); }

private:
    struct Part {
        std::string file;
        int first_line;  // in the loaded script
    };
    std::vector<Part> parts;
    int total = 0;
};

// The script files of a game directory (an engine path ending in '\'), found
// in the loader's order: numbered parts "%d.txt" or "%02d.txt", else the
// first of "nscr_sec.dat", "nscript.___", "nscript.dat".
struct ScriptFiles {
    ScriptForm form = ScriptForm::Plain;
    std::vector<std::string> names;  // file names inside the directory
    // Names the loader would open that are not regular files (directories,
    // devices): loading them is refused.
    std::vector<std::string> irregular;
    uint64_t total_bytes = 0;
};
ScriptFiles findScriptFiles(const std::string& directory);
// The same, asking paths (which keeps what the file system answered).
class PlatformPathCache;
ScriptFiles findScriptFiles(const std::string& directory, PlatformPathCache& paths);
