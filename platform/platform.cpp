#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// One cached directory listing: names keyed by their ASCII-lower-cased form.
// Several names may fold to the same key; the first one read wins, which is
// what a case-insensitive file system would have let exist anyway.
struct DirectoryListing {
    struct timespec mtime {};
    std::unordered_map<std::string, std::string> by_folded_name;
};

std::unordered_map<std::string, DirectoryListing>& directoryCache() {
    static std::unordered_map<std::string, DirectoryListing> cache;
    return cache;
}

std::string foldAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

const DirectoryListing* listing(const std::string& dir) {
    struct stat st;
    if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto& cache = directoryCache();
    auto it = cache.find(dir);
    if (it != cache.end() && sameTime(it->second.mtime, st.st_mtim)) return &it->second;

    DirectoryListing fresh;
    fresh.mtime = st.st_mtim;
    if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            fresh.by_folded_name.emplace(foldAscii(name), name);
        }
        closedir(d);
    }
    auto& slot = cache[dir];
    slot = std::move(fresh);
    return &slot;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool hasHighBytes(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

// What a resolution asks of the file system: whether dir holds an entry of
// exactly that name, and dir's listing by folded name (null when dir is not a
// directory). The live source asks the system each time (the listings cached
// against the directory's modification time); PlatformPathCache keeps what it
// read.
struct LiveEntries {
    bool exists(const std::string& dir, const std::string& name) { return ::exists(joinPath(dir, name)); }
    const DirectoryListing* list(const std::string& dir) { return listing(dir); }
};

// Finds an existing entry of dir named like component; false when none is.
template <class Entries>
bool resolveComponent(Entries& entries, const std::string& dir, const std::string& component, std::string* found) {
    if (entries.exists(dir, component)) {
        *found = component;
        return true;
    }
    std::vector<std::string> candidates{component};
    std::string utf8;
    if (hasHighBytes(component) && platformSjisToUtf8(component, &utf8) && utf8 != component) {
        if (entries.exists(dir, utf8)) {
            *found = utf8;
            return true;
        }
        candidates.push_back(utf8);
    }
    const DirectoryListing* list = entries.list(dir);
    if (!list) return false;
    for (const std::string& c : candidates) {
        auto it = list->by_folded_name.find(foldAscii(c));
        if (it != list->by_folded_name.end()) {
            *found = it->second;
            return true;
        }
    }
    return false;
}

bool convert(const char* to, const char* from, const std::string& in, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string result;
    result.resize(in.size() * 4 + 4);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = result.data();
    size_t dst_left = result.size();
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || src_left != 0) return false;
    result.resize(result.size() - dst_left);
    *out = std::move(result);
    return true;
}

bool isSjisLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra;
        if (c < 0x80) extra = 0;
        else if ((c & 0xE0) == 0xC0) extra = 1;
        else if ((c & 0xF0) == 0xE0) extra = 2;
        else if ((c & 0xF8) == 0xF0) extra = 3;
        else return false;
        if (i + extra >= s.size() && extra > 0) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// A '\' that follows `component` is the second byte of a Shift_JIS character
// (as in 表, 95 5C) rather than a separator when the bytes before it pair up
// that way. Names already in UTF-8 (the game directory's own path) never hold
// such a character.
bool backslashIsSjisTrail(std::string_view component) {
    if (component.empty() || isValidUtf8(component)) return false;
    size_t i = 0;
    while (i < component.size()) i += isSjisLead(static_cast<unsigned char>(component[i])) ? 2 : 1;
    return i > component.size();  // the last lead byte's partner is the '\'
}

}  // namespace

bool platformSjisToUtf8(const std::string& sjis, std::string* utf8) {
    return convert("UTF-8", "CP932", sjis, utf8);
}

bool platformUtf8ToSjis(const std::string& utf8, std::string* sjis) {
    return convert("CP932", "UTF-8", utf8, sjis);
}

std::string platformExecutablePath(const char* argv0) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, static_cast<size_t>(n));
    if (argv0) {
        if (char* real = realpath(argv0, nullptr)) {
            std::string s = real;
            free(real);
            return s;
        }
        return argv0;
    }
    return std::string();
}

namespace {

template <class Entries>
std::string resolveHostPath(Entries& entries, const char* engine_path) {
    std::string path = engine_path ? engine_path : "";
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' && backslashIsSjisTrail(current)) {
            current.push_back(c);
        } else if (c == '\\' || c == '/') {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    parts.push_back(current);

    std::string resolved;
    size_t i = 0;
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
        resolved = "/";
        i = 1;
    }
    bool missing = false;
    bool wrote_any = false;
    for (; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty()) continue;
        std::string name = part;
        if (part == "." || part == "..") {
            name = part;
        } else if (!missing) {
            std::string found;
            if (resolveComponent(entries, resolved, part, &found)) {
                name = found;
            } else {
                missing = true;
            }
        }
        if (missing && hasHighBytes(name)) {
            std::string utf8;
            if (platformSjisToUtf8(name, &utf8)) name = utf8;
        }
        resolved = joinPath(resolved, name);
        wrote_any = true;
    }
    if (!wrote_any && resolved.empty()) resolved = ".";
    return resolved;
}

}  // namespace

std::string platformHostPath(const char* engine_path) {
    LiveEntries live;
    return resolveHostPath(live, engine_path);
}

FILE* platformOpen(const char* engine_path, const char* mode) {
    std::string host = platformHostPath(engine_path);
    return fopen(host.c_str(), mode);
}

bool platformFileExists(const char* engine_path) {
    struct stat st;
    std::string host = platformHostPath(engine_path);
    return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool platformFileTime(const char* engine_path, PlatformFileTime* out) {
    struct stat st;
    std::string host = platformHostPath(engine_path);
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    struct tm local;
    time_t t = st.st_mtime;
    if (!localtime_r(&t, &local)) return false;
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    return true;
}

namespace {

// Host directory part of a path ("." when it has none).
std::string directoryOf(const std::string& host_path) {
    size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return host_path.substr(0, slash);
}

bool writeAll(int fd, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = write(fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Opens the target's one reusable temporary, locked and empty; -1 when it
// cannot be had. Whatever else stands under that name (a symbolic link, a FIFO,
// a file with other names) is removed, not written through.
int openReusedTemporary(const std::string& temp) {
    // Each retry follows another writer's finished replacement (or a planted
    // name removed), so the bound only stops a writer that never wins a race
    // against a stream of others; a loaded machine needs many rounds.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ELOOP && unlink(temp.c_str()) == 0) continue;  // a symbolic link
            return -1;
        }
        struct stat own;
        if (fstat(fd, &own) != 0) {
            close(fd);
            return -1;
        }
        if (own.st_nlink == 0) {
            // Opened just before another writer renamed it, and already
            // replaced again since: the name now belongs to someone else.
            close(fd);
            continue;
        }
        if (!S_ISREG(own.st_mode) || own.st_nlink != 1) {
            close(fd);
            // Gone already when another writer took it away first.
            if (unlink(temp.c_str()) != 0 && errno != ENOENT) return -1;
            continue;
        }
        // Another writer of the same target holds the lock until it has renamed
        // its temporary; what is under the name afterwards is checked again.
        int locked;
        do locked = flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat named;
        if (locked != 0 || lstat(temp.c_str(), &named) != 0 || named.st_ino != own.st_ino ||
            named.st_dev != own.st_dev) {
            close(fd);
            if (locked != 0) return -1;
            continue;
        }
        if (ftruncate(fd, 0) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
}

// A temporary of a new unique name next to host_path, created exclusively.
int openUniqueTemporary(const std::string& host_path, std::string* temp) {
    std::string pattern = host_path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp creates with O_CREAT | O_EXCL: an existing name, a symbolic
    // link among them, is never opened.
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) *temp = name.data();
    return fd;
}

// The bytes into fd, flushed, renamed over host_path, directory flushed.
// Removes the temporary when anything fails.
bool finishReplacement(int fd, const std::string& temp, const std::string& host_path, const void* data,
                       size_t length) {
    bool ok = writeAll(fd, data, length);
    // Keep the permissions an ordinary fopen() would have given the file.
    mode_t mask = umask(0);
    umask(mask);
    if (ok) ok = fchmod(fd, 0666 & ~mask) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (ok) ok = rename(temp.c_str(), host_path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    // Closed only now: the lock on a reused temporary lasts until it is renamed.
    if (close(fd) != 0) ok = false;
    if (ok) {
        // The rename itself reaches the disk with the directory. A file system
        // that cannot flush a directory has still replaced the file.
        int dir = open(directoryOf(host_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    return ok;
}

}  // namespace

bool platformWriteFileAtomic(const char* engine_path, const void* data, size_t length) {
    std::string host = platformHostPath(engine_path);
    std::string temp = host + PLATFORM_TEMPORARY_SUFFIX;
    int fd = openReusedTemporary(temp);
    if (fd < 0) return false;
    return finishReplacement(fd, temp, host, data, length);
}

bool platformWriteHostFileAtomic(const std::string& host_path, const void* data, size_t length) {
    std::string temp;
    int fd = openUniqueTemporary(host_path, &temp);
    if (fd < 0) return false;
    return finishReplacement(fd, temp, host_path, data, length);
}

PlatformRead platformReadHostFile(const std::string& host_path, size_t max_length, std::string* bytes,
                                  PlatformOversize oversize) {
    bytes->clear();
    struct stat st;
    if (stat(host_path.c_str(), &st) != 0) return PlatformRead::Missing;
    if (!S_ISREG(st.st_mode)) return PlatformRead::NotRegular;
    // O_NONBLOCK: should the name turn into a FIFO after the check, the open
    // does not wait for a writer (the check below then refuses it).
    int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return PlatformRead::Missing;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return PlatformRead::NotRegular;
    }
    if (static_cast<uint64_t>(st.st_size) > max_length && oversize == PlatformOversize::Refuse) {
        close(fd);
        return PlatformRead::TooLarge;
    }
    std::string out;
    out.resize(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), max_length)));
    size_t got = 0;
    PlatformRead result = PlatformRead::Ok;
    // The size is only what it was at fstat: the file may grow or shrink while
    // it is read, and the bound holds either way.
    for (;;) {
        if (got == out.size()) {
            if (got >= max_length) {
                char probe;
                ssize_t more = read(fd, &probe, 1);
                if (more > 0 && oversize == PlatformOversize::Refuse) result = PlatformRead::TooLarge;
                if (more < 0) result = PlatformRead::ReadError;
                break;
            }
            out.resize(std::min(max_length, out.size() + 65536));
        }
        ssize_t n = read(fd, &out[got], out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = PlatformRead::ReadError;
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (result != PlatformRead::Ok) return result;
    out.resize(got);
    *bytes = std::move(out);
    return PlatformRead::Ok;
}

PlatformRead platformReadFile(const char* engine_path, size_t max_length, std::string* bytes,
                              PlatformOversize oversize) {
    return platformReadHostFile(platformHostPath(engine_path), max_length, bytes, oversize);
}

const char* platformReadProblem(PlatformRead result) {
    switch (result) {
    case PlatformRead::Ok: return "read";
    case PlatformRead::Missing: return "missing";
    case PlatformRead::NotRegular: return "not a regular file";
    case PlatformRead::TooLarge: return "too large";
    case PlatformRead::ReadError: return "read error";
    }
    return "read error";
}

bool platformMakeDirectory(const char* engine_path) {
    std::string host = platformHostPath(engine_path);
    struct stat st;
    if (stat(host.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    return mkdir(host.c_str(), 0777) == 0;
}

void platformForgetDirectories() {
    directoryCache().clear();
}

// ---- Listings read once ------------------------------------------------------

struct PlatformPathCache::Impl {
    struct Directory {
        bool is_directory = false;
        bool listed = false;  // false: it could not be read, entries are asked for
        std::unordered_set<std::string> names;
        DirectoryListing listing;
    };
    struct Kind {
        int kind;
        uint64_t size;
        bool readable;
    };
    std::unordered_map<std::string, Directory> directories;
    std::unordered_map<std::string, Kind> kinds;  // by engine path

    const Directory& directory(const std::string& dir) {
        auto it = directories.find(dir);
        if (it != directories.end()) return it->second;
        Directory fresh;
        struct stat st;
        const char* host = dir.empty() ? "." : dir.c_str();
        if (stat(host, &st) == 0 && S_ISDIR(st.st_mode)) {
            fresh.is_directory = true;
            if (DIR* d = opendir(host)) {
                fresh.listed = true;
                while (struct dirent* e = readdir(d)) {
                    std::string name = e->d_name;
                    if (name == "." || name == "..") continue;
                    fresh.listing.by_folded_name.emplace(foldAscii(name), name);
                    fresh.names.insert(std::move(name));
                }
                closedir(d);
            }
        }
        return directories.emplace(dir, std::move(fresh)).first->second;
    }
    // The live source's answers: from the listing once the directory has
    // been read (a name missed there reads it), else by one lstat kept.
    bool exists(const std::string& dir, const std::string& name) {
        auto listed = directories.find(dir);
        if (listed != directories.end() && listed->second.listed) return listed->second.names.count(name) != 0;
        const std::string path = joinPath(dir, name);
        auto it = present.find(path);
        if (it == present.end()) {
            Entry e{false, 0, 0};
            struct stat st;
            if (lstat(path.c_str(), &st) == 0) e = Entry{true, st.st_mode, static_cast<uint64_t>(st.st_size)};
            it = present.emplace(path, e).first;
        }
        return it->second.exists;
    }
    const DirectoryListing* list(const std::string& dir) {
        const Directory& d = directory(dir);
        return d.is_directory ? &d.listing : nullptr;
    }
    struct Entry {
        bool exists;
        mode_t mode;
        uint64_t size;
    };
    std::unordered_map<std::string, Entry> present;  // lstat answers by host path
};

PlatformPathCache::PlatformPathCache() : impl(new Impl) {}
PlatformPathCache::~PlatformPathCache() = default;

std::string PlatformPathCache::hostPath(const char* engine_path) { return resolveHostPath(*impl, engine_path); }

int PlatformPathCache::fileKind(const char* engine_path, uint64_t* size, bool* readable) {
    auto it = impl->kinds.find(engine_path);
    if (it == impl->kinds.end()) {
        Impl::Kind k{0, 0, false};
        struct stat st;
        const std::string host = hostPath(engine_path);
        // What lstat said of it stands unless it is a symbolic link.
        auto seen = impl->present.find(host);
        const bool known = seen != impl->present.end() && seen->second.exists && !S_ISLNK(seen->second.mode);
        if (known) {
            st.st_mode = seen->second.mode;
            st.st_size = static_cast<off_t>(seen->second.size);
        }
        if (known || stat(host.c_str(), &st) == 0) {
            k.kind = S_ISREG(st.st_mode) ? 1 : -1;
            if (k.kind == 1) {
                k.size = static_cast<uint64_t>(st.st_size);
                k.readable = access(host.c_str(), R_OK) == 0;
            }
        }
        it = impl->kinds.emplace(engine_path, k).first;
    }
    if (size) *size = it->second.size;
    if (readable) *readable = it->second.readable;
    return it->second.kind;
}
