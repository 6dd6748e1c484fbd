// The bit extractor shared by the SPB and LZSS decoders: bits are taken most
// significant first from bytes that pass through the key table; the file is read
// in 4096-byte blocks from its current position to its end (not to the end of
// the entry: decoding stops by count).
//
// BitReader owns the file side (the block buffer); a decoder takes bits through
// a BitCursor, a small value it keeps in local variables. Decoders store bytes
// through uint8_t pointers, which the compiler must assume may alias anything
// reachable from memory; state that lives only in a local never is, so it stays
// in registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class BitReader {
public:
    static constexpr size_t BLOCK_SIZE = 4096;

    struct Block {
        const uint8_t* data;
        size_t size;  // 0: the file has no more bytes
    };

    // Starts afresh on the file's current position: the first request reads new bytes.
    void reset(FILE* file, const uint8_t* key_table) {
        file_ = file;
        key_table_ = key_table;
        identity_ = true;
        for (int i = 0; i < 256 && identity_; ++i) identity_ = key_table[i] == i;
    }

    // The next block of the file, already through the key table.
    Block nextBlock() {
        size_t n = file_ ? fread(block_, 1, BLOCK_SIZE, file_) : 0;
        if (!identity_)
            for (size_t i = 0; i < n; ++i) block_[i] = key_table_[block_[i]];
        return Block{block_, n};
    }

private:
    FILE* file_ = nullptr;
    const uint8_t* key_table_ = nullptr;
    bool identity_ = true;
    uint8_t block_[BLOCK_SIZE];
};

class BitCursor {
public:
    explicit BitCursor(BitReader& source) : source_(&source) {}

    // n bits (0..8) as a number, or -1 once the file has no byte left for them.
    // The bits of a request that runs out are lost, and so is every later one,
    // just as a byte-at-a-time extractor would behave.
    inline int request(int n) {
        if (n == 0) return 0;
        if (count_ < n && !refill(n)) {
            count_ = 0;
            return -1;
        }
        return take(n);
    }

    // Makes at least n bits (n <= 56) available to take(); false when the file
    // ends first, in which case the caller must go on with request().
    inline bool ensure(int n) { return count_ >= n || refill(n); }

    // n bits (1..8) known to be available after ensure().
    inline int take(int n) {
        count_ -= n;
        return static_cast<int>((bits_ >> count_) & ((1u << n) - 1));
    }
    // The next n bits (0..32, available after ensure()) without taking them.
    inline uint32_t peek(int n) const {
        return static_cast<uint32_t>((bits_ >> (count_ - n)) & ((uint64_t(1) << n) - 1));
    }
    inline void skip(int n) { count_ -= n; }

private:
    inline bool refill(int n) {
        // As many whole bytes as fit below 64 bits (so that every shift stays
        // under 64), eight bytes looked at once while the block has them.
        if (end_ - position_ >= 8) {
            uint64_t word = 0;
            for (int i = 0; i < 8; ++i) word = (word << 8) | position_[i];
            int bytes = (63 - count_) >> 3;
            bits_ = (bits_ << (8 * bytes)) | (word >> (64 - 8 * bytes));
            position_ += bytes;
            count_ += 8 * bytes;
            return count_ >= n;
        }
        while (count_ <= 55) {
            if (position_ == end_) {
                if (ended_) break;
                BitReader::Block block = source_->nextBlock();
                position_ = block.data;
                end_ = block.data + block.size;
                if (block.size == 0) {
                    ended_ = true;
                    break;
                }
            }
            bits_ = (bits_ << 8) | *position_++;
            count_ += 8;
        }
        return count_ >= n;
    }

    BitReader* source_;
    uint64_t bits_ = 0;
    int count_ = 0;
    const uint8_t* position_ = nullptr;
    const uint8_t* end_ = nullptr;
    bool ended_ = false;
};
