#include "script/script_logs.h"

#include <cstdio>

#include "platform/platform.h"

std::string canonicalLogName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c == '/') c = '\\';
    }
    return out;
}

void NameLog::clear() {
    entries_.clear();
    index_.clear();
}

const std::string* NameLog::lookup(const std::string& name, bool add) {
    std::string canonical = canonicalLogName(name);
    auto found = index_.find(canonical);
    if (found != index_.end()) return &entries_[found->second];
    if (!add) return nullptr;
    index_.emplace(canonical, entries_.size());
    entries_.push_back(std::move(canonical));
    return &entries_.back();
}

bool NameLog::contains(const char* name) const {
    return index_.count(canonicalLogName(name)) != 0;
}

std::string serializeNameLog(const NameLog& log) {
    std::string out = std::to_string(log.count());
    out += '\n';
    for (const std::string& name : log.entries()) {
        out += '"';
        for (char c : name) out += static_cast<char>(static_cast<uint8_t>(c) ^ LOG_NAME_KEY);
        out += '"';
    }
    return out;
}

void parseNameLog(NameLog& log, const std::string& bytes) {
    log.clear();
    // The count is the digits' value accumulated as written; other bytes before
    // the line feed take part as the arithmetic makes them (a damaged file can
    // only give a wrong count, which the entries present then bound).
    size_t pos = 0;
    long long count = 0;
    const long long count_limit = 1LL << 40;
    while (pos < bytes.size() && bytes[pos] != '\n') {
        count = count * 10 + (static_cast<uint8_t>(bytes[pos]) - '0');
        if (count > count_limit) count = count_limit;
        if (count < -count_limit) count = -count_limit;
        pos++;
    }
    pos++;  // the line feed
    for (long long i = 0; i < count && pos < bytes.size(); i++) {
        pos++;  // the opening quote
        size_t close = bytes.find('"', pos);
        if (close == std::string::npos) break;  // cut short: the name is not whole
        std::string name = bytes.substr(pos, close - pos);
        for (char& c : name) c = static_cast<char>(static_cast<uint8_t>(c) ^ LOG_NAME_KEY);
        log.lookup(name, true);
        pos = close + 1;
    }
}

bool readGameFile(const std::string& resource_root, const char* name, std::string* bytes) {
    PlatformRead result =
        platformReadFile((resource_root + name).c_str(), MAX_PERSISTENT_FILE_LENGTH, bytes);
    if (result == PlatformRead::Ok) return true;
    // What is not a file (a directory, a device, a FIFO) is no file; a file
    // that is there but cannot be used is worth a line.
    if (result == PlatformRead::TooLarge || result == PlatformRead::ReadError)
        fprintf(stderr, PERSISTENT_READ_FAILED_MESSAGE, name, platformReadProblem(result));
    return false;
}

void readLogFile(NameLog& log, const std::string& resource_root) {
    log.clear();
    std::string bytes;
    if (!readGameFile(resource_root, log.fileName(), &bytes)) return;
    parseNameLog(log, bytes);
}

bool writeLogFile(const NameLog& log, const std::string& resource_root) {
    std::string bytes = serializeNameLog(log);
    return platformWriteFileAtomic((resource_root + log.fileName()).c_str(), bytes.data(), bytes.size());
}
