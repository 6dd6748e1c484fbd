// A log of names (labels reached, image files loaded), kept in canonical form:
// small ASCII letters made capital and '/' made '\'. The log files store this form.
#pragma once

#include <string>
#include <vector>

class NameLog {
public:
    explicit NameLog(const char* file_name) : file_name_(file_name) {}

    static std::string canonical(const char* name);
    bool contains(const char* name) const;
    // Appends the name unless it is already there.
    void add(const char* name);
    void clear() { entries_.clear(); }
    const std::vector<std::string>& entries() const { return entries_; }
    const char* fileName() const { return file_name_; }

private:
    const char* file_name_;
    std::vector<std::string> entries_;  // in order of addition
};
