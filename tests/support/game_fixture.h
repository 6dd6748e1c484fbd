// Helpers for tests: temporary game directories built from UTF-8 text, and the
// korvane program run on them as a child process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane_test {

// UTF-8 to Shift_JIS (code page 932). Fails the current test when the text has
// characters that code page does not hold.
std::string sjis(const std::string& utf8);
// And back, for comparing what the engine printed.
std::string utf8(const std::string& sjis_bytes);

// A directory under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Path of a file inside; '/' separates directories.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A game directory: script parts, resources, and what the engine wrote.
class GameDir : public TempDir {
public:
    // Writes script text (UTF-8, converted to Shift_JIS) as the given file.
    void writeScript(const std::string& utf8_text, const std::string& name = "0.txt") const;
    // Writes raw bytes; directories in the name are created.
    void writeFile(const std::string& name, const std::string& bytes) const;
    bool exists(const std::string& name) const;
    std::string readFile(const std::string& name) const;
    // The root option as the engine takes it: the directory name.
    std::vector<std::string> rootArgs() const { return {"-r", path()}; }
    // rootArgs() and the test font given with -f: what start-up needs to succeed.
    std::vector<std::string> playArgs() const;
    // Copies the test font in as default.ttf.
    void installFont(const std::string& name = "default.ttf") const;
};

// A Japanese TrueType font from the system, for games that display text.
std::string testFontPath();

struct RunResult {
    int exit_status = -1000;  // as the process returned it (0..255), or -1000 when killed
    bool timed_out = false;
    std::string out;
    std::string err;
};

// Runs the korvane program with the dummy video and audio drivers.
RunResult runKorvane(const std::vector<std::string>& args, int timeout_ms = 30000,
                     const std::string& working_dir = std::string());

// Runs any program of the build (korvane-arc, say) the same way.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     int timeout_ms = 30000, const std::string& working_dir = std::string());

// Path of a program built beside korvane.
std::string builtProgram(const std::string& name);

// A 4-byte little-endian integer, as save and global-variable files store it.
std::string int32le(int32_t value);

std::string readWholeFile(const std::string& host_path);
void writeWholeFile(const std::string& host_path, const std::string& bytes);

}  // namespace korvane_test
