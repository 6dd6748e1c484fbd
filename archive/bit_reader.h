// The bit extractor shared by the SPB and LZSS decoders: bits are taken most
// significant first from bytes that pass through the key table; the file is read
// in 4096-byte blocks from its current position to its end (not to the end of
// the entry: decoding stops by count).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class BitReader {
public:
    static constexpr size_t BLOCK_SIZE = 4096;

    // Starts afresh on the file's current position: the first request reads new bytes.
    void reset(FILE* file, const uint8_t* key_table) {
        file_ = file;
        key_table_ = key_table;
        bits_ = 0;
        count_ = 0;
        fill_ = 0;
        position_ = 0;
        ended_ = false;
    }

    // n bits (0..8) as a number, or -1 once the file has no byte left for them.
    // The bits of a request that runs out are lost, and so is every later one,
    // just as a byte-at-a-time extractor would behave.
    inline int request(int n) {
        if (n == 0) return 0;
        if (count_ < n && !refill(n)) {
            count_ = 0;
            return -1;
        }
        count_ -= n;
        return static_cast<int>((bits_ >> count_) & ((1u << n) - 1));
    }

private:
    bool refill(int n) {
        while (count_ <= 56) {
            if (position_ == fill_) {
                if (ended_ || !file_) break;
                fill_ = fread(block_, 1, BLOCK_SIZE, file_);
                position_ = 0;
                if (fill_ == 0) {
                    ended_ = true;
                    break;
                }
            }
            // Whole 7-byte steps while the block has them; the rest byte by byte.
            if (count_ <= 8 && fill_ - position_ >= 7) {
                for (int i = 0; i < 7; ++i) bits_ = (bits_ << 8) | key_table_[block_[position_++]];
                count_ += 56;
                continue;
            }
            bits_ = (bits_ << 8) | key_table_[block_[position_++]];
            count_ += 8;
        }
        return count_ >= n;
    }

    FILE* file_ = nullptr;
    const uint8_t* key_table_ = nullptr;
    uint64_t bits_ = 0;
    int count_ = 0;
    uint8_t block_[BLOCK_SIZE];
    size_t fill_ = 0;
    size_t position_ = 0;
    bool ended_ = false;
};
