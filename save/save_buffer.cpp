/*
 * Turns fields into bytes and back through one position that writing and reading share, so a pass
 * has to be opened by beginSizing, beginWriting or load, each of which puts that position at the
 * start. Storage only grows from one writing pass to the next, and length_ tells how much of it is
 * valid. A load replaces the contents with exactly the bytes given.
 */
#include "save/save_buffer.h"

#include <cstring>

void SaveBuffer::beginSizing() {
    sizing_ = true;
    position_ = 0;
}

void SaveBuffer::beginWriting() {
    if (sizing_) measured_ = position_;
    sizing_ = false;
    position_ = 0;
    length_ = 0;
    if (bytes_.size() < measured_) bytes_.resize(measured_);
}

// Growth at least doubles the storage: with 100 bytes full, 1 more gives 200, so small writes past
// the measured size seldom reallocate.
void SaveBuffer::reserveFor(size_t more) {
    size_t needed = position_ + more;
    if (needed > bytes_.size()) bytes_.resize(needed > 2 * bytes_.size() ? needed : 2 * bytes_.size());
}

void SaveBuffer::writeString(const char* text) { writeString(text, text ? std::strlen(text) : 0); }

void SaveBuffer::writeString(const char* text, size_t n) {
    if (!sizing_) {
        reserveFor(n + 1);
        if (n) std::memcpy(&bytes_[position_], text, n);
        bytes_[position_ + n] = 0;
    }
    position_ += n + 1;
    if (!sizing_) length_ = position_;
    measured_ = position_;
}


void SaveBuffer::load(const void* bytes, size_t length) {
    sizing_ = false;
    bytes_.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
    length_ = length;
    position_ = 0;
}

int32_t SaveBuffer::readInt() {
    if (position_ > length_ || length_ - position_ < 4) return 0;
    uint32_t bits = 0;
    for (int i = 0; i < 4; i++) bits |= static_cast<uint32_t>(bytes_[position_ + i]) << (8 * i);
    position_ += 4;
    return static_cast<int32_t>(bits);
}

uint8_t SaveBuffer::readChar() {
    if (position_ >= length_) return 0;
    return bytes_[position_++];
}

std::string SaveBuffer::readString() {
    // A text that meets the end of the data before a NUL is returned as far as it goes.
    size_t start = position_;
    while (position_ < length_ && bytes_[position_] != 0) position_++;
    std::string text(reinterpret_cast<const char*>(bytes_.data()) + start, position_ - start);
    if (position_ < length_) position_++;  // the NUL
    return text;
}
