// The engine's file buffer: save files and the small persistent files are
// serialised through it. Writers run twice over the same fields, first in
// sizing mode (only the position moves) and then in writing mode, so the
// buffer is allocated once at the exact size. Readers never look past the
// loaded bytes: a field that does not fit reads as zero or missing.
//
// The encodings here are stored in players' files; changing them breaks
// every existing save, global-variable and environment file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SaveBuffer {
public:
    // Writing. beginSizing() starts a pass that only counts bytes;
    // beginWriting() starts the pass that stores them, with room for what the
    // sizing pass counted (the buffer still grows if more is written).
    void beginSizing();
    void beginWriting();
    bool sizing() const { return sizing_; }

    void writeInt(int32_t value);             // 4 bytes, little-endian
    void writeChar(uint8_t value);            // 1 byte
    void writeString(const char* text);       // bytes then NUL; nullptr is the NUL alone
    void writeString(const std::string& text);

    // Reading. load() replaces the contents and rewinds to the start.
    void load(const void* bytes, size_t length);
    void load(const std::string& bytes) { load(bytes.data(), bytes.size()); }
    int32_t readInt();        // 0 without consuming when fewer than 4 bytes remain
    uint8_t readChar();       // 0 at or past the end
    std::string readString(); // up to and including the next NUL; "" means missing
    // Moves the reading position (held to the loaded length).
    void seek(size_t position) { position_ = position < length_ ? position : length_; }
    size_t remaining() const { return position_ < length_ ? length_ - position_ : 0; }

    // The bytes written by the last writing pass, or loaded.
    const uint8_t* data() const { return bytes_.data(); }
    size_t length() const { return length_; }
    size_t position() const { return position_; }
    // Position of the last sizing or writing pass when it ended.
    size_t measuredSize() const { return measured_; }

private:
    void reserveFor(size_t more);

    std::vector<uint8_t> bytes_;
    size_t length_ = 0;    // valid bytes (written or loaded)
    size_t position_ = 0;
    size_t measured_ = 0;
    bool sizing_ = false;
};
