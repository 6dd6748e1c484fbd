// The label log and the file log: names ever reached or loaded, kept across
// runs in "NScrllog.dat" and "NScrflog.dat".
//
// File format (players' files rely on it): the entry count in decimal and a
// line feed, then each entry as '"', the name's bytes XORed with 0x5D, '"'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

constexpr const char* LABEL_LOG_FILE = "NScrllog.dat";
constexpr const char* FILE_LOG_FILE = "NScrflog.dat";
constexpr uint8_t LOG_NAME_KEY = 0x5D;
constexpr const char* LOG_WRITE_FAILED_MESSAGE = "can't write %s\n";  // the file name

// Capitals for small ASCII letters and '\' for '/'; every other byte (Shift_JIS
// included) unchanged. Names are stored and compared in this form.
std::string canonicalLogName(const std::string& name);

class NameLog {
public:
    explicit NameLog(const char* file_name) : file_name_(file_name) {}

    const char* fileName() const { return file_name_; }
    int count() const { return static_cast<int>(entries_.size()); }
    // Entries in order of addition, canonical.
    const std::vector<std::string>& entries() const { return entries_; }
    void clear();

    // logLookup: the entry equal to the canonical form of name; when there is
    // none and add is set, the name is appended. nullptr when not found and
    // not added.
    const std::string* lookup(const std::string& name, bool add);
    bool contains(const char* name) const;
    void add(const char* name) { lookup(name, true); }
    static std::string canonical(const char* name) { return canonicalLogName(name); }

private:
    const char* file_name_;
    std::vector<std::string> entries_;
    std::unordered_map<std::string, size_t> index_;  // canonical name -> entries_ position
};

// The file's bytes for the log.
std::string serializeNameLog(const NameLog& log);
// Empties the log, then adds the names the bytes hold. Reads as far as the
// bytes are well formed: a count larger than the entries present, or a last
// entry without its closing quote, keeps the complete entries before it.
void parseNameLog(NameLog& log, const std::string& bytes);

// readLogFile / writeLogFile on the log's file under resource_root (which
// ends in '\'). A missing or unreadable file leaves the log empty. The write
// replaces the file whole; false when it could not be written.
void readLogFile(NameLog& log, const std::string& resource_root);
bool writeLogFile(const NameLog& log, const std::string& resource_root);

// Longest persistent file the engine reads (global variables, preferences,
// logs). Real ones are kilobytes; the bound keeps a damaged or hostile file from
// taking the memory of the machine.
constexpr size_t MAX_PERSISTENT_FILE_LENGTH = 64u << 20;
constexpr const char* PERSISTENT_READ_FAILED_MESSAGE = "can't read %s: %s\n";  // file name, problem

// Whole contents of the file `name` in the game directory (resource_root ends
// in '\'), at most MAX_PERSISTENT_FILE_LENGTH bytes. False when it is missing
// or not a regular file (a directory, device or FIFO counts as no file); also
// false, after PERSISTENT_READ_FAILED_MESSAGE, when it is too large or cannot
// be read to its end.
bool readGameFile(const std::string& resource_root, const char* name, std::string* bytes);
