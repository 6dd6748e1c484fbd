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

    // Inline: a save body is some ten thousand of them, written at the first
    // text of every page.
    void writeInt(int32_t value) {             // 4 bytes, little-endian
        if (!sizing_) {
            if (bytes_.size() - position_ < 4 || position_ > bytes_.size()) reserveFor(4);
            const uint32_t bits = static_cast<uint32_t>(value);
            uint8_t* p = bytes_.data() + position_;
            p[0] = static_cast<uint8_t>(bits);
            p[1] = static_cast<uint8_t>(bits >> 8);
            p[2] = static_cast<uint8_t>(bits >> 16);
            p[3] = static_cast<uint8_t>(bits >> 24);
            length_ = position_ + 4;
        }
        position_ += 4;
        measured_ = position_;
    }
    void writeChar(uint8_t value) {            // 1 byte
        if (!sizing_) {
            if (position_ >= bytes_.size()) reserveFor(1);
            bytes_[position_] = value;
            length_ = position_ + 1;
        }
        position_ += 1;
        measured_ = position_;
    }
    void writeString(const char* text);        // bytes then NUL; nullptr is the NUL alone
    void writeString(const std::string& text) { writeString(text.c_str()); }
    // n bytes of text (no NUL among them) then NUL.
    void writeString(const char* text, size_t n);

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
