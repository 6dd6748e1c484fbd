#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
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

// Finds an existing entry of dir named like component; false when none is.
bool resolveComponent(const std::string& dir, const std::string& component, std::string* found) {
    if (exists(joinPath(dir, component))) {
        *found = component;
        return true;
    }
    std::vector<std::string> candidates{component};
    std::string utf8;
    if (hasHighBytes(component) && platformSjisToUtf8(component, &utf8) && utf8 != component) {
        if (exists(joinPath(dir, utf8))) {
            *found = utf8;
            return true;
        }
        candidates.push_back(utf8);
    }
    const DirectoryListing* list = listing(dir);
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

std::string platformHostPath(const char* engine_path) {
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
            if (resolveComponent(resolved, part, &found)) {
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
    if (stat(host.c_str(), &st) != 0) return false;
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

bool platformWriteFileAtomic(const char* engine_path, const void* data, size_t length) {
    std::string host = platformHostPath(engine_path);
    std::string tmpl = host + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    size_t left = length;
    bool ok = true;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Keep the permissions an ordinary fopen() would have given the file.
    mode_t mask = umask(0);
    umask(mask);
    if (ok) ok = fchmod(fd, 0666 & ~mask) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(name.data(), host.c_str()) == 0;
    if (!ok) unlink(name.data());
    return ok;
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
