// The registry and DLL emulation files: text files that stand in for a host
// registry and for external libraries. Lines are taken as a line reader of
// 255 bytes takes them: a longer line arrives in pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The pieces of text, without their line ends ("\n" or "\r\n").
std::vector<std::string> textFileLines(const std::string& text);

// The value of key: searched from the line after the header "[section]" on,
// through every later line (later sections too). A line holds a key and a
// value, each a double-quoted text or a bare word, with '=' between.
std::optional<std::string> findRegistryValue(const std::string& text, const std::string& section,
                                             const std::string& key);

// What the section of a library holds: str = "text" and ret = number lines,
// in their order.
struct DllValue {
    bool is_text = false;
    std::string text;
    int32_t number = 0;
};
struct DllSection {
    bool found = false;
    std::vector<DllValue> values;
};
DllSection readDllSection(const std::string& text, const std::string& name);
// The library name of an exec_dll text: what precedes the first '/', at most 255 bytes.
std::string dllName(const std::string& text);
