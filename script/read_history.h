// The read history: one mark per byte of the script (the token starting at
// byte n is read when bit n % 8 of byte n / 8 is set), kept across runs in
// "kidoku.dat". The file is the first script_length / 8 bytes of the marks
// with no header, so its length is tied to the script's; the marks of the
// last script_length % 8 bytes are never stored (players' files rely on it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* READ_HISTORY_FILE = "kidoku.dat";
constexpr const char* READ_HISTORY_WRITE_FAILED_MESSAGE = "can't write kidoku.dat\n";
constexpr const char* READ_HISTORY_READ_FAILED_MESSAGE = "can't read kidoku.dat: %s\n";  // the problem

inline size_t readMarksLength(size_t script_length) { return script_length / 8 + 1; }
inline size_t readHistoryFileLength(size_t script_length) { return script_length / 8; }

inline void markRead(std::vector<uint8_t>& marks, size_t offset) {
    if (offset / 8 < marks.size()) marks[offset / 8] |= static_cast<uint8_t>(1u << (offset % 8));
}
inline bool isMarkedRead(const std::vector<uint8_t>& marks, size_t offset) {
    return offset / 8 < marks.size() && (marks[offset / 8] >> (offset % 8)) & 1u;
}

// Fresh marks for the script (all clear), with the start filled from the
// file when it opens; a longer file contributes only what fits, and only that
// much of it is read. What is not a regular file counts as no file; a read
// that fails is reported (READ_HISTORY_READ_FAILED_MESSAGE). Either leaves the
// marks clear.
std::vector<uint8_t> loadReadMarks(const std::string& resource_root, size_t script_length);
// Writes the stored part of the marks; false when the file could not be written.
bool writeReadMarks(const std::string& resource_root, const std::vector<uint8_t>& marks,
                    size_t script_length);
