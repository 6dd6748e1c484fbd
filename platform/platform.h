// The host layer: what the handheld's OS and start-up glue provide to the engine,
// written for desktop Linux.
//
// The engine builds file paths with '\' separators and Shift_JIS names, as games
// authored on Windows expect. Everything here turns such a path into a host path:
// separators become '/', and a component that does not exist under its exact name
// is looked up without regard to ASCII case and then as a code page 932 name
// converted to UTF-8. Directory listings are cached and re-read only when the
// directory's modification time changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// Full path of the running executable (from /proc/self/exe), falling back to
// argv0 when the kernel does not say.
std::string platformExecutablePath(const char* argv0);

// Host path for an engine path. Components that exist are resolved case- and
// encoding-insensitively; the first missing component and those after it are
// kept as given (converted to UTF-8 when they are valid code page 932 text), so
// the result also names files that are about to be created.
std::string platformHostPath(const char* engine_path);

// fopen() on platformHostPath(engine_path).
FILE* platformOpen(const char* engine_path, const char* mode);

// True when the engine path names an existing regular file.
bool platformFileExists(const char* engine_path);

// Last-write time of a regular file in local time; false when there is none.
struct PlatformFileTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
};
bool platformFileTime(const char* engine_path, PlatformFileTime* out);

// What a whole-file read found.
enum class PlatformRead {
    Ok,          // the bytes are the file's whole contents
    Missing,     // nothing of that name (or it cannot be opened)
    NotRegular,  // a directory, device, FIFO or socket (also through a symbolic link)
    TooLarge,    // longer than the bound given
    ReadError,   // the read itself failed part way
};

// How a file longer than the bound is taken.
enum class PlatformOversize {
    Refuse,      // TooLarge, no bytes
    KeepPrefix,  // Ok with the first max_length bytes
};

// Reads a regular file whole, never more than max_length bytes of it: what is
// not a regular file is not opened for reading at all (a FIFO would wait for a
// writer, a device would never end). *bytes holds the contents on Ok and is
// empty otherwise.
PlatformRead platformReadFile(const char* engine_path, size_t max_length, std::string* bytes,
                              PlatformOversize oversize = PlatformOversize::Refuse);
// The same on a host path taken as it is (for tools given paths on their
// command line).
PlatformRead platformReadHostFile(const std::string& host_path, size_t max_length, std::string* bytes,
                                  PlatformOversize oversize = PlatformOversize::Refuse);
// A short description of a failed read ("not a regular file", ...), for messages.
const char* platformReadProblem(PlatformRead result);

// Replaces the file whole: the bytes go to a temporary file in the same
// directory, which is flushed to disk and renamed over the old file, and the
// directory is flushed after the rename. On failure the old file is left as it
// was and false is returned.
//
// The temporary is the target's name followed by PLATFORM_TEMPORARY_SUFFIX, one
// per target, reused by every write of it: a write cut short by a kill leaves at
// most that one file, which the next write of the same target takes over. The
// temporary is opened without following symbolic links and taken only when it
// is a regular file with no other names (anything else in its place is removed
// first); a lock on it keeps two processes writing the same target from
// sharing it.
bool platformWriteFileAtomic(const char* engine_path, const void* data, size_t length);
constexpr const char* PLATFORM_TEMPORARY_SUFFIX = ".korvane-tmp";

// The same on a host path taken as it is, through a temporary of a unique new
// name created exclusively (never an existing file, never through a link).
bool platformWriteHostFileAtomic(const std::string& host_path, const void* data, size_t length);

// Creates a directory (one level). True when it exists afterwards.
bool platformMakeDirectory(const char* engine_path);

// Code page 932 bytes to UTF-8 and back. False when the input does not convert.
bool platformSjisToUtf8(const std::string& sjis, std::string* utf8);
bool platformUtf8ToSjis(const std::string& utf8, std::string* sjis);

// Forgets every cached directory listing (tests that change a directory behind
// the engine's back within the same second use it).
void platformForgetDirectories();

// Host paths resolved as platformHostPath resolves them, with what the file
// system answered kept: each entry asked for once, a directory's listing read
// once (when a name is missed there; its other names are then answered from
// it), each file's kind stat-ed once. After the first look, a name in a
// directory already read costs no system call. For
// tools that look up many names in a tree that does not change while they
// run; the engine itself uses platformHostPath, which sees changes.
class PlatformPathCache {
public:
    PlatformPathCache();
    ~PlatformPathCache();
    PlatformPathCache(const PlatformPathCache&) = delete;
    PlatformPathCache& operator=(const PlatformPathCache&) = delete;

    std::string hostPath(const char* engine_path);
    // 1: a regular file (its size in *size, and whether this process may
    // read it in *readable, when they are not null); 0: nothing there; -1:
    // something else (a directory, a device, a FIFO), through symbolic links.
    int fileKind(const char* engine_path, uint64_t* size = nullptr, bool* readable = nullptr);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};
