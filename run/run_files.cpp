/*
 * Prepares the folders of a run: it claims an output folder through a mark file, clears what an
 * earlier run left in it, and fills a shadow folder with symbolic links to the game's entries. The
 * shadow has to exist and hold none of the linked names before linkGameFiles, because symlink
 * neither creates folders nor replaces an entry. Failures that carry a message put it in *error;
 * removeTree and makeTemporaryFolder just signal theirs.
 */
#include "run/run_files.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Callback for nftw, which stops at the first non-zero result and returns it. FTW_DP means a
// folder whose contents were already visited, so rmdir finds it empty.
int removeEntry(const char* path, const struct stat*, int flag, struct FTW*) {
    if (flag == FTW_DP) return rmdir(path) == 0 ? 0 : -1;
    return unlink(path) == 0 ? 0 : -1;
}

// A relative link target is resolved from the folder holding the link, not from the working
// directory, so linkGameFiles needs the full path. If realpath fails, the path comes back
// unchanged and is left for opendir to judge.
std::string absolutePath(const std::string& path) {
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf)) return buf;
    return path;
}

}  // namespace

bool isEngineStateFile(const std::string& name) {
    // Entries must be in lower case, since the name is lowered before the comparison.
    static const char* const FIXED[] = {"gloval.sav", "global.sav", "envdata",    "kidoku.dat", "nscrllog.dat",
                                        "nscrflog.dat", "tmp.mus",  "stdout.txt", "sav"};
    const std::string n = lower(name);
    for (const char* f : FIXED)
        if (n == f) return true;
    // save%d.dat
    if (n.size() > 8 && n.compare(0, 4, "save") == 0 && n.compare(n.size() - 4, 4, ".dat") == 0) {
        // The size test above leaves at least one character here: save1.dat has 9 characters and
        // passes, save.dat has 8 and does not.
        for (size_t i = 4; i < n.size() - 4; ++i)
            if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
        return true;
    }
    return false;
}

bool makeDirectories(const std::string& dir, std::string* error) {
    std::string path;
    size_t p = 0;
    while (p <= dir.size()) {
        // Takes ever longer prefixes: out/shots gives out, then out/shots. A leading slash gives
        // an empty prefix, which is skipped.
        size_t slash = dir.find('/', p);
        if (slash == std::string::npos) slash = dir.size();
        path = dir.substr(0, slash);
        p = slash + 1;
        if (path.empty()) continue;
        struct stat st;
        if (stat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                *error = path + " is not a folder";
                return false;
            }
            continue;
        }
        // EEXIST is accepted because something else may create the folder between stat and mkdir.
        if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = "cannot create " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool removeTree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
    // FTW_PHYS keeps the walk from following links, which matters because game/ holds links to the
    // real game files; FTW_DEPTH visits contents before their folder.
    return nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool claimOutputFolder(const std::string& dir, std::string* error) {
    if (!makeDirectories(dir, error)) return false;
    const std::string mark = dir + "/" + RUN_MARK_FILE;
    struct stat st;
    if (stat(mark.c_str(), &st) != 0) {
        DIR* d = opendir(dir.c_str());
        if (!d) {
            *error = "cannot open " + dir + ": " + std::strerror(errno);
            return false;
        }
        bool empty = true;
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
        closedir(d);
        if (!empty) {
            *error = "the output folder " + dir + " holds files that korvane-run did not write; give an empty or new folder";
            return false;
        }
        static const char MARK_TEXT[] = "korvane-run output folder\n";
        if (!platformWriteHostFileAtomic(mark, MARK_TEXT, sizeof MARK_TEXT - 1)) {
            *error = "cannot write in " + dir;
            return false;
        }
    }
    for (const char* part : {"game", "shots"}) {
        if (!removeTree(dir + "/" + part)) {
            *error = "cannot clear " + dir + "/" + part;
            return false;
        }
    }
    return true;
}

bool linkGameFiles(const std::string& game, const std::string& shadow, std::string* error) {
    const std::string source = absolutePath(game);
    DIR* d = opendir(source.c_str());
    if (!d) {
        *error = "cannot open the game directory " + game + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (!isEngineStateFile(e->d_name)) names.push_back(e->d_name);
    }
    closedir(d);
    for (const std::string& n : names) {
        if (symlink((source + "/" + n).c_str(), (shadow + "/" + n).c_str()) != 0) {
            *error = "cannot link " + n + " into " + shadow + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::string makeTemporaryFolder() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/korvane-run-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // mkdtemp overwrites the X's in place, hence the writable, null-terminated copy.
    if (!mkdtemp(buf.data())) return std::string();
    return buf.data();
}
