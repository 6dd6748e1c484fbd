// Byte arrays that read as zeros from the start without being written: large
// ones are fresh anonymous mappings, whose pages the kernel supplies as zero
// pages and backs only where they are first written. Made for arrays beside
// the script (a bit or a byte per few positions of it) that a new script
// needs empty while only a few of their bytes are ever touched. A renewed
// array that fits the old block is cleared in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

class ZeroedBytes {
public:
    ZeroedBytes() = default;
    // n bytes, all zero.
    explicit ZeroedBytes(size_t n) { allocate(n); }
    ~ZeroedBytes() { release(); }
    ZeroedBytes(const ZeroedBytes&) = delete;
    ZeroedBytes& operator=(const ZeroedBytes&) = delete;
    ZeroedBytes(ZeroedBytes&& other) noexcept { take(other); }
    ZeroedBytes& operator=(ZeroedBytes&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }

    // Holds n zero bytes. A block large enough for them is cleared and kept:
    // giving its pages back (or unmapping it) would drop the translations the
    // process has cached, which every later access then pays to look up again.
    void renew(size_t n) {
        if (bytes && n <= room) {
            std::memset(bytes, 0, n);
            length = n;
            return;
        }
        release();
        allocate(n);
    }
    uint8_t* data() { return bytes; }
    const uint8_t* data() const { return bytes; }
    size_t size() const { return length; }
    uint8_t& operator[](size_t i) { return bytes[i]; }
    uint8_t operator[](size_t i) const { return bytes[i]; }

private:
    // Below this a heap block (calloc) is cheaper than a mapping of its own.
    static constexpr size_t MAPPED_MIN = 256 * 1024;

    void allocate(size_t n) {
        if (n == 0) return;
#if defined(__unix__) || defined(__APPLE__)
        if (n >= MAPPED_MIN) {
            void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                bytes = static_cast<uint8_t*>(p);
                length = room = n;
                mapped = true;
                return;
            }
        }
#endif
        bytes = static_cast<uint8_t*>(std::calloc(n, 1));
        if (!bytes) std::abort();  // as a failed new would
        length = room = n;
    }
    void release() {
#if defined(__unix__) || defined(__APPLE__)
        if (mapped) munmap(bytes, room);
        else std::free(bytes);
#else
        std::free(bytes);
#endif
        bytes = nullptr;
        length = room = 0;
        mapped = false;
    }
    void take(ZeroedBytes& other) {
        bytes = other.bytes;
        length = other.length;
        room = other.room;
        mapped = other.mapped;
        other.bytes = nullptr;
        other.length = other.room = 0;
        other.mapped = false;
    }

    uint8_t* bytes = nullptr;
    size_t length = 0;
    size_t room = 0;  // what is allocated (a kept mapping may be larger than length)
    bool mapped = false;
};
