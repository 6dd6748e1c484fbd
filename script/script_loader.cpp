// Finding, reading and descrambling the script; the header line; the label index.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <dirent.h>
#include <sys/stat.h>
#if defined(__unix__) || defined(__APPLE__)
#include <csetjmp>
#include <csignal>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#define KORVANE_MAPPED_SCRIPTS 1
#endif

#include "platform/platform.h"
#include "script/bit_count.h"
#include "script/char_class.h"
#include "script/script_messages.h"
#include "script/script_text.h"

namespace {

// Zero bytes kept after the script so that a scan that looks a few bytes ahead
// (the header items, two-byte characters) always reads inside the buffer.
constexpr size_t SCRIPT_PADDING = 32;
constexpr size_t READ_BLOCK = 64 * 1024;
constexpr size_t BLOCK_SLACK = 32;  // readable bytes after a block's end, for 16-byte loads
constexpr uint8_t ROTATING_KEY[5] = {0x3A, 0x61, 0xC2, 0x1F, 0x9E};

using script_chars::isBlank;
using script_chars::isNameChar;
using script_chars::lowerAscii;

// The five-byte key repeated, so that a key for any phase and any of the
// loads of one step can be loaded whole; the one-byte key the same way.
constexpr size_t KEY_PATTERN = 5 + 64 + 32;
struct KeyPatterns {
    uint8_t bytes[KEY_PATTERN];
    uint8_t one_byte[KEY_PATTERN];
    KeyPatterns() {
        for (size_t i = 0; i < KEY_PATTERN; ++i) {
            bytes[i] = ROTATING_KEY[i % 5];
            one_byte[i] = SCRIPT_BYTE_KEY;
        }
    }
};
const KeyPatterns key_patterns;
const KeyPatterns& rotating_stream = key_patterns;

// The most script bytes loaded: positions are 32-bit offsets into one buffer.
constexpr uint64_t MAX_SCRIPT_BYTES = 0x7FFFFFFFu - 1024;

// A script file: only a regular file counts (a directory named 0.txt is no
// script part). Its size comes from the open file, in 64 bits.
struct ScriptFile {
    FILE* file = nullptr;
    uint64_t size = 0;
};

ScriptFile openScriptFile(const std::string& path) {
    ScriptFile f;
    FILE* file = platformOpen(path.c_str(), "rb");
    if (!file) return f;
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        return f;
    }
    f.file = file;
    f.size = static_cast<uint64_t>(st.st_size);
    return f;
}

// The numbered parts the directory holds, from one listing of it: for each
// number, the name to open ("%d.txt" before "%02d.txt"), or none.
void listPlainParts(const std::string& directory, std::string names[100]) {
    DIR* d = opendir(platformHostPath(directory.c_str()).c_str());
    if (!d) return;
    bool one_digit_form[100] = {};
    while (struct dirent* e = readdir(d)) {
        const char* name = e->d_name;
        int digits = 0;
        int number = 0;
        while (digits < 3 && name[digits] >= '0' && name[digits] <= '9') number = number * 10 + (name[digits++] - '0');
        if (digits == 0 || digits > 2) continue;
        const char* ext = name + digits;
        if (!(ext[0] == '.' && lowerAscii(ext[1]) == 't' && lowerAscii(ext[2]) == 'x' && lowerAscii(ext[3]) == 't' && ext[4] == '\0'))
            continue;
        // "%d.txt" has no leading zero (except 0 itself); "%02d.txt" always two digits.
        const bool one_digit = digits == 1 || name[0] != '0';
        const bool two_digit = digits == 2;
        char wanted[16];
        if (one_digit) {
            std::snprintf(wanted, sizeof wanted, script_messages::PLAIN_PART_FORMAT, number);
            names[number] = wanted;
            one_digit_form[number] = true;
        } else if (two_digit && !one_digit_form[number]) {
            std::snprintf(wanted, sizeof wanted, script_messages::PLAIN_PART_FORMAT_TWO_DIGITS, number);
            names[number] = wanted;
        }
    }
    closedir(d);
}

#if defined(KORVANE_MAPPED_SCRIPTS)
// A mapped file that another process shrinks raises SIGBUS at the first page
// past its new end. While a mapped file is read, the signal jumps back to the
// reader, which then reads the file the ordinary way.
thread_local sigjmp_buf* mapped_read_jump = nullptr;
struct sigaction previous_bus_action;

void onMappedReadFault(int, siginfo_t*, void*) {
    if (mapped_read_jump) siglongjmp(*mapped_read_jump, 1);
    // Not a read of ours (another thread): the fault happens again on return,
    // under the handler there was before.
    sigaction(SIGBUS, &previous_bus_action, nullptr);
}

// The handler is in place for the life of the guard.
class MappedReadGuard {
public:
    explicit MappedReadGuard(sigjmp_buf* jump) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = onMappedReadFault;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previous_bus_action);
        mapped_read_jump = jump;
    }
    ~MappedReadGuard() {
        mapped_read_jump = nullptr;
        sigaction(SIGBUS, &previous_bus_action, nullptr);
    }
    MappedReadGuard(const MappedReadGuard&) = delete;
    MappedReadGuard& operator=(const MappedReadGuard&) = delete;
};

// The CPUs this process may run on (one where that cannot be told).
int cpusToRunOn() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
#else
    return 1;
#endif
}
#endif

}  // namespace

ScriptText::ScriptText() {
    installKeyTable(nullptr);
    clear();
    loading.reset();
    index = LabelIndex();  // the sentinel alone
}

void ScriptText::installKeyTable(const uint8_t* table) {
    for (int i = 0; i < 256; ++i) key_table[i] = table ? table[i] : static_cast<uint8_t>(i);
    key_table_present = table != nullptr;
}

// ---- Reading ---------------------------------------------------------------

int ScriptText::load(const std::string& directory) {
    namespace m = script_messages;
    script_directory = directory;
    clear();
    ScriptForm single_form = ScriptForm::Plain;

    // Plain parts first: numbers 0 to 99, each "%d.txt" or else "%02d.txt",
    // when part 0 is there; missing numbers are skipped.
    std::string part_names[100];
    listPlainParts(directory, part_names);
    ScriptFile parts[100];
    if (!part_names[0].empty()) parts[0] = openScriptFile(directory + part_names[0]);
    if (!parts[0].file && part_names[0] == "0.txt") parts[0] = openScriptFile(directory + "00.txt");
    uint64_t total = 0;
    bool any = false;
    if (parts[0].file) {
        for (int i = 1; i < 100; ++i) {
            if (part_names[i].empty()) continue;
            parts[i] = openScriptFile(directory + part_names[i]);
            if (!parts[i].file && part_names[i] == std::to_string(i) + ".txt" && i < 10) {
                char name[16];
                std::snprintf(name, sizeof name, m::PLAIN_PART_FORMAT_TWO_DIGITS, i);
                parts[i] = openScriptFile(directory + name);
            }
        }
        for (const ScriptFile& part : parts)
            if (part.file) total += part.size + 1;
        any = true;
    } else {
        struct Candidate { const char* name; ScriptForm form; };
        const Candidate candidates[] = {{m::ROTATING_XOR_FILE, ScriptForm::RotatingXor},
                                        {m::KEY_TABLE_FILE, ScriptForm::KeyTable},
                                        {m::BYTE_XOR_FILE, ScriptForm::ByteXor}};
        for (const Candidate& c : candidates) {
            parts[0] = openScriptFile(directory + c.name);
            if (parts[0].file) {
                single_form = c.form;
                break;
            }
        }
        if (parts[0].file) {
            total = parts[0].size + 1;
            any = true;
        }
    }
    if (!any) {
        loading.reset();
        std::fputs(m::NO_SCRIPT_FILE, stderr);
        return -1;
    }
    if (total > MAX_SCRIPT_BYTES) {
        for (const ScriptFile& part : parts)
            if (part.file) std::fclose(part.file);
        loading.reset();
        std::fputs(m::SCRIPT_TOO_LARGE, stderr);
        return -1;
    }
    buffer.reserve(static_cast<size_t>(total) + READ_BLOCK + BLOCK_SLACK + SCRIPT_PADDING, 0);
    bool too_large = false;
    for (ScriptFile& part : parts) {
        if (!part.file) continue;
        // A file that grew after its size was taken still stops at the limit.
        if (!too_large) readPart(part.file, single_form);
        too_large = too_large || static_cast<uint64_t>(script_length) > MAX_SCRIPT_BYTES;
        std::fclose(part.file);
    }
    if (too_large) {
        clear();
        loading.reset();
        std::fputs(m::SCRIPT_TOO_LARGE, stderr);
        return -1;
    }
    finishLoading();
    return 0;
}

void ScriptText::clear() {
    buffer.reserve(SCRIPT_PADDING, 0);
    std::memset(buffer.data(), 0, SCRIPT_PADDING);
    script_length = 0;
    loading = std::make_unique<LoadingState>();
    index.clear();
    ++load_generation;
}

void ScriptText::loadFromParts(const std::vector<std::pair<const uint8_t*, size_t>>& parts,
                                       ScriptForm form) {
    clear();
    size_t total = 0;
    for (const auto& part : parts) total += part.second + 1;
    buffer.reserve(total + READ_BLOCK + BLOCK_SLACK + SCRIPT_PADDING, 0);
    for (const auto& part : parts) {
        size_t done = 0;
        loadPart(form, [&](char* to, size_t room) {
            const size_t n = std::min(room, part.second - done);
            if (n > 0) std::memcpy(to, part.first + done, n);
            done += n;
            return n;
        });
    }
    finishLoading();
}

void ScriptText::readPart(FILE* file, ScriptForm form) {
    if (!loading) loading = std::make_unique<LoadingState>();  // read on its own, after a load
    if (form == ScriptForm::KeyTable && !key_table_present) failure.error(script_messages::KEY_TABLE_MISSING);
#if defined(KORVANE_MAPPED_SCRIPTS)
    if (loadMappedPart(file, form)) return;
    std::rewind(file);  // a mapped read given up leaves the file where it was opened
#endif
    loadPart(form, [file](char* to, size_t room) { return std::fread(to, 1, room, file); });
}

#if defined(KORVANE_MAPPED_SCRIPTS)
// A large file is converted straight from the page cache into buffer,
// block by block: no copy of it is made on the way. False (nothing done) when
// it is small or cannot be mapped.
bool ScriptText::loadMappedPart(FILE* file, ScriptForm form) {
    constexpr size_t MAPPED_MIN = 1u << 20;
    struct stat st;
    const int fd = fileno(file);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(MAPPED_MIN)) return false;
    if (static_cast<uint64_t>(st.st_size) > MAX_SCRIPT_BYTES) return false;  // the reading path stops it at the limit
    const size_t size = static_cast<size_t>(st.st_size);
    int flags = MAP_PRIVATE;
#if defined(MAP_POPULATE)
    flags |= MAP_POPULATE;
#endif
    void* const mapped = mmap(nullptr, size, PROT_READ, flags, fd, 0);
    if (mapped == MAP_FAILED) return false;
    const char* const bytes = static_cast<const char*>(mapped);
    loading->key_pairs.clear();  // made again from the table installed now
    loading->shuffle_rows_made = false;
    loading->cr_pending = false;
    const size_t needed = static_cast<size_t>(script_length) + size + READ_BLOCK + BLOCK_SLACK + SCRIPT_PADDING;
    if (buffer.capacity() < needed) buffer.reserve(needed, static_cast<size_t>(script_length));
    // Where this file began: a file that shrinks while it is read is read
    // again from there the ordinary way.
    const int start_length = script_length;
    const LabelScan start_scan = loading->scan;
    sigjmp_buf jump;
    MappedReadGuard guard(&jump);
    if (sigsetjmp(jump, 1) != 0) {
        joinDecoder();  // a fault here or in the decoder: it reads the mapping too
        munmap(mapped, size);
        script_length = start_length;
        loading->scan.rollBack(start_scan, &index);
        loading->labels_found = 0;
        loading->cr_pending = false;
        return false;
    }
    if (after_mapping) after_mapping();
    // A large key-table file is decoded by a second thread a little ahead of
    // the conversion, which then reads it as plain bytes.
    constexpr size_t THREADED_MIN = 4u << 20;
    decoded_on_thread = false;
    if (form == ScriptForm::KeyTable && decode_thread != DecodeThread::Off &&
        (decode_thread == DecodeThread::On || (size >= THREADED_MIN && cpusToRunOn() >= 2)))
        decoded_on_thread = startDecoder(reinterpret_cast<const uint8_t*>(bytes), size);
    const bool threaded = decoded_on_thread;
    // A key table is undone by the vectorised pass itself where it can be:
    // the bytes go through the cache once.
    const bool fused = !threaded && form == ScriptForm::KeyTable && prepareFusedSubstitution();
    for (size_t at = 0; at < size;) {
        const size_t length = std::min(READ_BLOCK, size - at);
        const bool last = at + length == size;
        const char* in = bytes + at;
        // The stored forms are undone on the way; a copy where the step needs
        // bytes after the block (the end of the file), or for a key table that
        // the vectorised pass cannot undo.
        BlockKey key;
        if (form == ScriptForm::ByteXor) key.pattern = key_patterns.one_byte;
        if (form == ScriptForm::RotatingXor) {
            key.pattern = key_patterns.bytes;
            key.rotating = true;
            key.phase = static_cast<uint32_t>(at % 5);  // a waiting CR is decoded again at its own place
        }
        if (threaded) {
            // The block and the bytes after it that the conversion may look at.
            const size_t ready = std::min(at + length + BLOCK_SLACK, size);
            while (loading->decoded_bytes.load(std::memory_order_acquire) < ready) {
                if (loading->decode_failed.load(std::memory_order_acquire)) siglongjmp(jump, 1);
                sched_yield();
            }
            in = reinterpret_cast<const char*>(loading->decoded.get() + at);
        } else if (fused && !last) {
            key.table = loading->substitution;
            key.rows = loading->shuffle_rows;
            key.marks = loading->marks;
        } else if (form == ScriptForm::KeyTable || last) {
            loading->block_copy.resize(length + BLOCK_SLACK);
            uint32_t phase = static_cast<uint32_t>(at % 5);
            decodeBlock(reinterpret_cast<const uint8_t*>(in), loading->block_copy.data(), length, form, &phase);
            in = reinterpret_cast<const char*>(loading->block_copy.data());
            key = BlockKey();
        }
        at += convertBlock(in, length, last, key);  // a CR at the end is read again with the next block
    }
    joinDecoder();
    munmap(mapped, size);
    finishPart();
    return true;
}

// Starts the thread that decodes the mapped key-table file into
// loading->decoded; false (nothing started) where there is no room or no
// thread, and the file is then read on this thread alone.
bool ScriptText::startDecoder(const uint8_t* mapped, size_t size) {
    LoadingState& state = *loading;
    state.decoded.reset(new (std::nothrow) uint8_t[size + BLOCK_SLACK]);
    if (!state.decoded) return false;
    std::memset(state.decoded.get() + size, 0, BLOCK_SLACK);
    state.decode_from = mapped;
    state.decode_size = size;
    state.decoded_bytes.store(0, std::memory_order_relaxed);
    state.decode_failed.store(false, std::memory_order_relaxed);
    state.decode_stop.store(false, std::memory_order_relaxed);
    // The tables the substitution reads are made here, before the thread
    // shares them.
    uint32_t phase = 0;
    decodeBlock(mapped, state.decoded.get(), 0, ScriptForm::KeyTable, &phase);
    state.decoder_running = pthread_create(&state.decoder, nullptr, &ScriptText::decodeMapped, this) == 0;
    if (!state.decoder_running) state.decoded.reset();
    return state.decoder_running;
}

// Stops the decoding thread if it still runs, waits for it and drops its
// buffer. The SIGBUS handler stays in place until then.
void ScriptText::joinDecoder() {
    LoadingState& state = *loading;
    if (!state.decoder_running) return;
    state.decode_stop.store(true, std::memory_order_relaxed);
    pthread_join(state.decoder, nullptr);
    state.decoder_running = false;
    state.decoded.reset();
}

// The decoding thread: the mapping chunk by chunk into loading->decoded,
// publishing the bytes done. A fault (the file shrank under the mapping)
// jumps back here: the thread marks it and ends.
void* ScriptText::decodeMapped(void* self) {
    constexpr size_t DECODE_CHUNK = 256 * 1024;
    ScriptText* const text = static_cast<ScriptText*>(self);
    LoadingState& state = *text->loading;
    sigjmp_buf jump;
    mapped_read_jump = &jump;
    if (sigsetjmp(jump, 1) != 0) {
        mapped_read_jump = nullptr;
        state.decode_failed.store(true, std::memory_order_release);
        return nullptr;
    }
    uint32_t phase = 0;
    for (size_t at = 0; at < state.decode_size && !state.decode_stop.load(std::memory_order_relaxed);) {
        const size_t n = std::min(DECODE_CHUNK, state.decode_size - at);
        text->decodeBlock(state.decode_from + at, state.decoded.get() + at, n, ScriptForm::KeyTable, &phase);
        at += n;
        state.decoded_bytes.store(at, std::memory_order_release);
    }
    mapped_read_jump = nullptr;
    return nullptr;
}
#endif

// One file: blocks read straight onto the end of buffer, decoded there
// and converted in place (the converted text is never longer), while they are
// still in the cache.
void ScriptText::loadPart(ScriptForm form, const std::function<size_t(char* to, size_t room)>& read) {
    if (form == ScriptForm::KeyTable && !key_table_present) failure.error(script_messages::KEY_TABLE_MISSING);
    loading->key_pairs.clear();  // made again from the table installed now
    loading->shuffle_rows_made = false;
    loading->cr_pending = false;
    uint32_t key_index = 0;
    size_t carry = 0;  // decoded bytes at the end not converted yet (a CR waiting for what follows)
    for (;;) {
        const size_t needed = static_cast<size_t>(script_length) + carry + READ_BLOCK + BLOCK_SLACK + SCRIPT_PADDING;
        if (buffer.capacity() < needed)
            buffer.reserve(std::max(needed, buffer.capacity() * 2), static_cast<size_t>(script_length) + carry);
        char* const block = buffer.data() + script_length;
        const size_t n = read(block + carry, READ_BLOCK);
        uint8_t* const fresh = reinterpret_cast<uint8_t*>(block + carry);
        if (n > 0) decodeBlock(fresh, fresh, n, form, &key_index);
        const size_t length = carry + n;
        const size_t used = convertBlock(block, length, n == 0, BlockKey());
        carry = length - used;
        // The waiting byte is a CR (the conversion may have written over its old place).
        if (carry > 0) buffer[static_cast<size_t>(script_length)] = '\r';
        if (n == 0) break;
    }
    finishPart();
}

namespace {



// One byte through the line-end rule: a CR followed by LF is dropped (the LF
// follows), a lone CR becomes LF, a CR that ends the block waits for the next.
inline void convertByte(const uint8_t* in, size_t i, size_t n, char c, char*& out, bool* cr_pending) {
    if (c != '\r') {
        *out++ = c;
    } else if (i + 1 == n) {
        *cr_pending = true;
    } else if (in[i + 1] != '\n') {
        *out++ = '\n';
    }
}

// Descrambles n bytes from in to out (the same place or apart). The XOR forms
// go 16 bytes at a time with the key pattern at the right phase.
void descramble(const uint8_t* in, uint8_t* out, size_t n, const uint8_t* key, bool rotating, uint32_t phase) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + (rotating ? phase : 0)));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(v, k));
        if (rotating) phase = phase == 4 ? 0 : phase + 1;  // 16 = 3 * 5 + 1
    }
#endif
    for (size_t j = i; j < n; ++j) out[j] = in[j] ^ key[rotating ? phase + (j - i) % 5 : 0];
}

// Byte substitution in place, two bytes per lookup in a table of all byte
// pairs (built once per script) and four lookups per 64-bit step. Each pair is
// taken from and put back at the same bit position, and the table is made
// through memory, so the byte order of the machine does not matter.
void buildPairTable(const uint8_t table[256], std::vector<uint16_t>* pairs) {
    pairs->resize(65536);
    for (uint32_t v = 0; v < 65536; ++v) {
        const uint16_t in = static_cast<uint16_t>(v);
        uint8_t bytes[2];
        std::memcpy(bytes, &in, 2);
        bytes[0] = table[bytes[0]];
        bytes[1] = table[bytes[1]];
        std::memcpy(&(*pairs)[v], bytes, 2);
    }
}

void substitute(const uint8_t* in, uint8_t* out, size_t length, const uint16_t* pairs, const uint8_t table[256]) {
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        const uint64_t mapped = uint64_t(pairs[word & 0xFFFF]) | uint64_t(pairs[word >> 16 & 0xFFFF]) << 16 |
                                uint64_t(pairs[word >> 32 & 0xFFFF]) << 32 | uint64_t(pairs[word >> 48]) << 48;
        std::memcpy(out + i, &mapped, 8);
    }
    for (; i < length; ++i) out[i] = table[in[i]];
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KORVANE_SHUFFLE_SUBSTITUTION 1
// Byte substitution 32 bytes a step with byte shuffles, which look up 16
// entries at once: row h of the table holds entries 16h .. 16h + 15, in both
// 16-byte lanes. A shuffle gives 0 where the index byte has its top bit set,
// else the entry its low four bits name; so row j looked up by x and row j + 8
// by x with its top bit flipped, ORed, give the entry of row j or j + 8 as bit
// 7 says. Bits 4, 5 and 6, each moved up to bit 7, then pick among the eight
// in three rounds of blends: 16 shuffles, 8 ORs, 7 blends.
constexpr size_t SHUFFLE_ROWS = 512;

void buildShuffleRows(const uint8_t table[256], uint8_t rows[SHUFFLE_ROWS]) {
    for (int h = 0; h < 16; ++h)
        for (int lo = 0; lo < 16; ++lo) rows[32 * h + lo] = rows[32 * h + 16 + lo] = table[16 * h + lo];
}

__attribute__((target("avx2"), always_inline)) inline __m256i substituteStep(__m256i x, const uint8_t* rows) {
#define KORVANE_ROW(h) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + 32 * (h)))
    const __m256i flipped = _mm256_xor_si256(x, _mm256_set1_epi8(static_cast<char>(0x80)));
    __m256i c[8];
    for (int j = 0; j < 8; ++j)
        c[j] = _mm256_or_si256(_mm256_shuffle_epi8(KORVANE_ROW(j), x), _mm256_shuffle_epi8(KORVANE_ROW(j + 8), flipped));
#undef KORVANE_ROW
    // Blends look at the top bit of each byte alone: the shifted bytes are
    // taken as they are (no compare is made of them).
    __m256i bit6 = _mm256_add_epi8(x, x);
    asm("" : "+x"(bit6));
    __m256i bit5 = _mm256_add_epi8(bit6, bit6);
    asm("" : "+x"(bit5));
    __m256i bit4 = _mm256_add_epi8(bit5, bit5);
    asm("" : "+x"(bit4));
    for (int j = 0; j < 4; ++j) c[j] = _mm256_blendv_epi8(c[2 * j], c[2 * j + 1], bit4);
    for (int j = 0; j < 2; ++j) c[j] = _mm256_blendv_epi8(c[2 * j], c[2 * j + 1], bit5);
    return _mm256_blendv_epi8(c[0], c[1], bit6);
}

__attribute__((target("avx2"))) void substituteShuffled(const uint8_t* in, uint8_t* out, size_t length,
                                                        const uint8_t rows[SHUFFLE_ROWS], const uint8_t table[256]) {
    size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        _mm_prefetch(reinterpret_cast<const char*>(in + i + 1024), _MM_HINT_T0);  // a mapped file: its pages come from memory
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), substituteStep(x, rows));
    }
    for (; i < length; ++i) out[i] = table[in[i]];
}
#endif

// Line ends of decoded bytes: a chunk without CR is stored as it is; in one with
// CRs the runs between them are stored whole. The input has BLOCK_SLACK readable
// bytes after n and the output room for 16 bytes more than it receives.
// Returns the end of the output.
char* convertLineEnds(const uint8_t* in, size_t n, char* out, bool* cr_pending) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    // 32 bytes a step: with a line end every few dozen bytes most steps hold a CR,
    // so the test for none is predictable. Strictly inside the block: the byte
    // after a step exists.
    for (; i + 32 < n; i += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
        uint32_t crs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, cr))) |
                       static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, cr))) << 16;
        if (crs == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), high);
            out += 32;
            continue;
        }
        // The runs between CRs, each stored with two 16-byte copies.
        uint32_t from = 0;
        for (;;) {
            const uint32_t at = crs != 0 ? static_cast<uint32_t>(__builtin_ctz(crs)) : 32;
            const uint8_t* run = in + i + from;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(run)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + 16)));
            out += at - from;
            if (crs == 0) break;
            crs &= crs - 1;
            if (in[i + at + 1] != '\n') *out++ = '\n';  // a lone CR
            from = at + 1;
        }
    }
#endif
    for (; i < n; ++i) convertByte(in, i, n, static_cast<char>(in[i]), out, cr_pending);
    return out;
}


}  // namespace

// Descrambles a block from in to out (the same place or apart).
void ScriptText::decodeBlock(const uint8_t* in, uint8_t* out, size_t length, ScriptForm form, uint32_t* key_index) {
    static const uint8_t no_key[32] = {};
    uint8_t byte_key[32];
    const uint8_t* key = no_key;
    bool rotating = false;
    switch (form) {
    case ScriptForm::Plain:
        if (in != out) std::memcpy(out, in, length);
        return;
    case ScriptForm::ByteXor:
        std::memset(byte_key, SCRIPT_BYTE_KEY, sizeof byte_key);
        key = byte_key;
        break;
    case ScriptForm::RotatingXor:
        key = rotating_stream.bytes;
        rotating = true;
        break;
    case ScriptForm::KeyTable: {
        uint8_t table[256];
        for (int b = 0; b < 256; ++b) table[b] = key_table[b] ^ SCRIPT_BYTE_KEY;
#if defined(KORVANE_SHUFFLE_SUBSTITUTION)
        static const bool shuffles = __builtin_cpu_supports("avx2");
        if (shuffles && vector_steps) {
            if (!loading->shuffle_rows_made) {
                buildShuffleRows(table, loading->shuffle_rows);
                loading->shuffle_rows_made = true;
            }
            substituteShuffled(in, out, length, loading->shuffle_rows, table);
            return;
        }
#endif
        if (loading->key_pairs.empty()) buildPairTable(table, &loading->key_pairs);
        substitute(in, out, length, loading->key_pairs.data(), table);
        return;
    }
    }
    descramble(in, out, length, key, rotating, *key_index % 5);
    if (rotating) *key_index = static_cast<uint32_t>((*key_index + length) % 5);
}

// Converts the line ends of length bytes onto the end of buffer (CR LF
// and a lone CR both become one LF), undoing key on the way, numbering the
// lines. in may be that end itself: the text never grows. Unless this is the
// file's last block, a CR at the end waits for the next block: returns the
// bytes used.
size_t ScriptText::convertBlock(const char* in, size_t length, bool last_block, const BlockKey& key) {
    char* const base = buffer.data() + script_length;
    auto byteAt = [&](size_t k) {
        if (key.table) return static_cast<char>(key.table[static_cast<uint8_t>(in[k])]);
        if (!key.pattern) return in[k];
        return static_cast<char>(in[k] ^ key.pattern[key.rotating ? (key.phase + k) % 5 : 0]);
    };
    // Most of the block in one pass: line ends, line numbers and label lines together.
    size_t done = 0;
    const size_t written = convertAndNumber(in, length, base, &done, key);
    // The rest (the last bytes, or all from a lone CR on) the general way.
    const size_t waiting = !last_block && length > done && byteAt(length - 1) == '\r' ? 1 : 0;
    char* out = base + written;
    const size_t rest = length - done - waiting;
    if (rest > 0) {
        // Converted from a copy: the general conversion writes ahead of what it
        // has read, and reads a little past its end.
        loading->rest_copy.resize(rest + BLOCK_SLACK);
        const uint8_t* from = reinterpret_cast<const uint8_t*>(in + done);
        if (key.table) {
            for (size_t k = 0; k < rest; ++k) loading->rest_copy[k] = key.table[from[k]];
        } else if (key.pattern) {
            descramble(from, loading->rest_copy.data(), rest, key.pattern, key.rotating, static_cast<uint32_t>((key.phase + done) % 5));
        } else std::memcpy(loading->rest_copy.data(), from, rest);
        out = convertLineEnds(loading->rest_copy.data(), rest, out, &loading->cr_pending);
    }
    script_length = static_cast<int>(out - buffer.data());
    const char* const text = buffer.data();
    // The label lines the pass found, now that the block is written (the
    // general way finds those of the rest).
    const int* const found = loading->label_room.get();
    for (size_t k = 0; k < loading->labels_found; ++k)
        loading->scan.noteLabel(text, found[2 * k], found[2 * k + 1], script_length, &index);
    loading->labels_found = 0;
    loading->scan.scanLines(text, script_length, &index);
    return length - waiting;
}

// The vectorised pass: 64 bytes a step while the step and the byte after it
// lie in the block and no lone CR comes. It numbers the lines and finds the
// label lines as it goes, from the masks of the step: a line starts after a
// line feed, its leading blanks are a run of blank bits from there (found by
// one addition, which carries to the run's end), and a '*' at the end of
// that run, or at the line start itself, is a label.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KORVANE_VECTOR_LOADER 1
namespace {
bool vectorStepsAvailable() {
    // The pass is built for these three (bit counts and the BMI bit scans).
    static const bool avx2 =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
    return avx2;
}

// How the bytes of a block are stored: as they are, XORed with a key pattern,
// or through a key table.
enum class StepBytes { Plain, Scrambled, Substituted };

// What the pass is given and what it leaves.
struct VectorPass {
    // How the block is stored (see BlockKey). The pattern is looked at for
    // the XOR forms only; it is never null (the steps take places in it).
    const uint8_t* pattern = key_patterns.bytes;
    bool rotating = false;
    uint32_t phase = 0;
    const uint8_t* rows = nullptr;
    const uint8_t* marks = nullptr;
    bool line_start = false;  // the block's first byte begins a line
    int first_out = 0;        // the script position of the first byte written
    int lines = 0;            // line feeds before it; after the pass, before the end of what it wrote
    int* labels = nullptr;    // room for a label at every other byte: script position of the '*', line
    size_t label_count = 0;
    size_t done = 0;          // bytes read
    // The last line written has not shown its first non-blank byte yet
    // (it ends in a line feed or in the line's leading blanks).
    bool open_line = false;
};

// Bytes j >= k of a step: the 32 bytes at RAMP + 32 - k (k = 0 .. 32).
alignas(64) constexpr uint8_t RAMP[64] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

__attribute__((target("avx2"), always_inline)) inline __m256i fromByte(int k) {
    __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(RAMP + 32 - k));
    asm("" : "+x"(m));  // taken as it is (a blend looks at the top bits only): no compare made of it
    return m;
}

template <StepBytes Bytes>
__attribute__((target("avx2"), always_inline)) inline __m256i loadStep(const char* at, const uint8_t* key) {
    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    if (Bytes != StepBytes::Scrambled) return raw;
    return _mm256_xor_si256(raw, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(key)));
}

__attribute__((target("avx2"), always_inline)) inline uint64_t maskOf(__m256i low, __m256i high) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

// One half of a step without its CRs, stored at out: the half shifts left by
// one more byte after each, so output byte j is input byte j + r from the r-th
// CR's place on. The shifted bytes are loaded before the half is stored (in
// place, the store goes over input bytes) and the store stays inside what the
// half read. Up to two CRs, as lines of ordinary length have, without a
// branch. key: the pattern at the half's first byte. Returns the end written.
template <StepBytes Bytes>
__attribute__((target("avx2,popcnt,bmi"), always_inline)) inline char* packHalf(const char* at, __m256i v, uint32_t crs,
                                                                                 char* out, const uint8_t* key,
                                                                                 const uint8_t* rows) {
    const int removed = __builtin_popcount(crs);
    __m256i packed = v;
    if (removed <= 2) {
        const uint32_t others = crs & (crs - 1);
        const int first = static_cast<int>(_tzcnt_u32(crs));  // 32 for none
        const int second = static_cast<int>(_tzcnt_u32(others)) - (others != 0);
        packed = _mm256_blendv_epi8(packed, loadStep<Bytes>(at + 1, key + 1), fromByte(first));
        packed = _mm256_blendv_epi8(packed, loadStep<Bytes>(at + 2, key + 2), fromByte(second));
    } else {
        int shift = 0;
        for (uint32_t m = crs; m != 0; m &= m - 1) {
            ++shift;
            const int from = __builtin_ctz(m) - shift + 1;  // first output byte that moves
            packed = _mm256_blendv_epi8(packed, loadStep<Bytes>(at + shift, key + shift), fromByte(from));
        }
    }
    if (Bytes == StepBytes::Substituted) packed = substituteStep(packed, rows);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
    return out + 32 - removed;
}

// Scrambled: the bytes are XORed with the key pattern, from phase on for the
// rotating key. Substituted: the steps look at the stored bytes, finding the
// line ends, blanks and stars by the stored bytes that read as them (marks),
// and each packed half goes through the key table (rows) as it is stored.
template <StepBytes Bytes>
__attribute__((target("avx2,popcnt,bmi"))) size_t convertAndNumberAvx2(const char* base, size_t length,
                                                                         char* const out_start, VectorPass* pass) {
    const uint8_t* const pattern = pass->pattern;
    const uint8_t* const rows = pass->rows;
    const bool rotating = pass->rotating;
    uint32_t phase = pass->phase;
// The bytes at at + k, unscrambled.
#define KORVANE_LOAD_STEP(k) loadStep<Bytes>(at + (k), pattern + (rotating ? phase + (k) : 0))
    static const uint8_t plain_marks[5] = {'\r', '\n', '*', ' ', '\t'};
    const uint8_t* const marks = Bytes == StepBytes::Substituted ? pass->marks : plain_marks;
    const __m256i cr = _mm256_set1_epi8(static_cast<char>(marks[0])), lf = _mm256_set1_epi8(static_cast<char>(marks[1])),
                  star = _mm256_set1_epi8(static_cast<char>(marks[2])), space = _mm256_set1_epi8(static_cast<char>(marks[3])),
                  tab = _mm256_set1_epi8(static_cast<char>(marks[4]));
    const char* at = base;
    const char* const end = base + (length > 64 ? length - 64 : 0);  // a step and the byte after it lie inside
    char* out = out_start;
    int line = pass->lines;
    int* put = pass->labels;
    const int first_out = pass->first_out;
    // Bit 0 of the next step begins a line, or goes on with a line's leading blanks.
    uint64_t carry = pass->line_start ? 1 : 0;
    for (; at < end; at += 64) {
        _mm_prefetch(at + 1024, _MM_HINT_T0);  // reading a mapped file: its pages come from memory
        const __m256i low = KORVANE_LOAD_STEP(0);
        const __m256i high = KORVANE_LOAD_STEP(32);
        const uint64_t crs = maskOf(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr));
        const uint64_t feeds = maskOf(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf));
        if (const uint64_t lone = crs & ~(feeds >> 1)) {  // a lone CR, or one at the end of the step
            uint8_t after = static_cast<uint8_t>(at[64]);
            if (Bytes == StepBytes::Scrambled) after ^= pattern[rotating ? phase + 64 : 0];
            if (lone != uint64_t(1) << 63 || after != marks[1]) break;
        }
        const uint64_t blanks = maskOf(_mm256_or_si256(_mm256_cmpeq_epi8(low, space), _mm256_cmpeq_epi8(low, tab)),
                                       _mm256_or_si256(_mm256_cmpeq_epi8(high, space), _mm256_cmpeq_epi8(high, tab)));
        const uint64_t stars = maskOf(_mm256_cmpeq_epi8(low, star), _mm256_cmpeq_epi8(high, star));
        // Line starts; the runs of blanks that begin at one end where the sum
        // has a bit that is no blank (or past the step: the carry). A star
        // there, or at a line start, begins a label line.
        const uint64_t starts = feeds << 1 | carry;
        unsigned long long run_ends;
        const bool run_goes_on = __builtin_uaddll_overflow(blanks, starts & blanks, &run_ends);
        carry = feeds >> 63 | static_cast<uint64_t>(run_goes_on);
        for (uint64_t found = (starts | run_ends) & stars; found != 0; found &= found - 1) {
            const int bit = static_cast<int>(__builtin_ctzll(found));
            const uint64_t below = (uint64_t(1) << bit) - 1;
            put[0] = first_out + static_cast<int>(out - out_start) + bit - __builtin_popcountll(crs & below);
            put[1] = line + __builtin_popcountll(feeds & below);
            put += 2;
        }
        line += __builtin_popcountll(feeds);
        out = packHalf<Bytes>(at, low, static_cast<uint32_t>(crs), out, pattern + (rotating ? phase : 0), rows);
        out = packHalf<Bytes>(at + 32, high, static_cast<uint32_t>(crs >> 32), out, pattern + (rotating ? phase + 32 : 0),
                              rows);
        if (Bytes == StepBytes::Scrambled && rotating) phase = phase >= 1 ? phase - 1 : phase + 4;  // 64 = 13 * 5 - 1
    }
    pass->label_count = static_cast<size_t>(put - pass->labels) / 2;
    pass->done = static_cast<size_t>(at - base);
    pass->lines = line;
    pass->open_line = carry != 0;
    return static_cast<size_t>(out - out_start);
}
#undef KORVANE_LOAD_STEP
}  // namespace
#endif

// The key table for the vectorised pass: its shuffle rows, and the stored
// bytes that read as the bytes the pass looks for. False where the pass does
// not run, or some of those bytes come from more than one stored byte (a
// table that is no permutation): the blocks are then decoded first.
bool ScriptText::prepareFusedSubstitution() {
#if defined(KORVANE_SHUFFLE_SUBSTITUTION) && defined(KORVANE_VECTOR_LOADER)
    if (!vector_steps || !vectorStepsAvailable()) return false;
    for (int b = 0; b < 256; ++b) loading->substitution[b] = key_table[b] ^ SCRIPT_BYTE_KEY;
    buildShuffleRows(loading->substitution, loading->shuffle_rows);
    loading->shuffle_rows_made = true;
    static const uint8_t looked_for[5] = {'\r', '\n', '*', ' ', '\t'};
    for (int m = 0; m < 5; ++m) {
        int found = 0;
        for (int b = 0; b < 256; ++b) {
            if (loading->substitution[b] != looked_for[m]) continue;
            loading->marks[m] = static_cast<uint8_t>(b);
            ++found;
        }
        if (found != 1) return false;
    }
    return true;
#else
    return false;
#endif
}

size_t ScriptText::convertAndNumber(const char* in, size_t length, char* out, size_t* done, const BlockKey& key) {
    *done = 0;
    loading->labels_found = 0;
#if defined(KORVANE_VECTOR_LOADER)
    if (!vector_steps || !vectorStepsAvailable() || length == 0) return 0;
    // Numbering goes on from where scanLines stopped: at the block, or at the
    // line feed that ends what was written before it.
    LabelScan& scan = loading->scan;
    scan.scanLines(buffer.data(), script_length, &index);
    VectorPass pass;
    pass.line_start = script_length == 0;  // the first line has no line feed before it
    if (script_length > 0 && scan.scanned() == script_length - 1) {
        int lines = scan.lines();
        if (buffer[static_cast<size_t>(script_length - 1)] == '\n') {
            ++lines;
            pass.line_start = true;
        }
        scan.advance(script_length, lines);
    }
    if (scan.scanned() != script_length) return 0;
    // Room for a label at every other byte.
    if (loading->label_room_size < length + 2) {
        loading->label_room.reset(new int[length + 2]);
        loading->label_room_size = length + 2;
    }
    pass.first_out = script_length;
    pass.lines = scan.lines();
    pass.labels = loading->label_room.get();
    size_t written;
    if (key.rows) {
        pass.rows = key.rows;
        pass.marks = key.marks;
        written = convertAndNumberAvx2<StepBytes::Substituted>(in, length, out, &pass);
    } else if (key.pattern) {
        pass.pattern = key.pattern;
        pass.rotating = key.rotating;
        pass.phase = key.phase;
        written = convertAndNumberAvx2<StepBytes::Scrambled>(in, length, out, &pass);
    } else {
        written = convertAndNumberAvx2<StepBytes::Plain>(in, length, out, &pass);
    }
    *done = pass.done;
    loading->labels_found = pass.label_count;
    const int end = script_length + static_cast<int>(written);
    if (!pass.open_line) {
        scan.advance(end, pass.lines);
    } else {
        // The last line's start is left to scanLines: numbering stops at the
        // line feed before it (the blanks after that line feed are all that follows).
        int p = end;
        while (p > script_length && isBlank(buffer[static_cast<size_t>(p - 1)])) --p;
        if (p == 0) scan.advance(0, 0);
        else scan.advance(p - 1, pass.lines - 1);
    }
    return written;
#else
    (void)in;
    (void)length;
    (void)out;
    (void)key;
    return 0;
#endif
}

// End of one file: close a pending CR, then the extra line feed every part gets.
void ScriptText::finishPart() {
    const size_t needed = static_cast<size_t>(script_length) + 2 + SCRIPT_PADDING;
    if (buffer.capacity() < needed) buffer.reserve(needed, static_cast<size_t>(script_length));
    if (loading->cr_pending) buffer[script_length++] = '\n';
    loading->cr_pending = false;
    buffer[script_length++] = '\n';
}

void ScriptText::finishLoading() {
    buffer.reserve(static_cast<size_t>(script_length) + SCRIPT_PADDING, static_cast<size_t>(script_length));
    std::memset(buffer.data() + script_length, 0, SCRIPT_PADDING);
    readHeader();
    loading->scan.scanLines(buffer.data(), script_length + 1, &index);  // the padding byte after the end is there to look at
    loading->scan.finish(buffer.data(), script_length, &index);
    label_count = index.count();  // the label lines: those whose first non-blank byte is '*'
    loading.reset();
}

// ";mode800,value500": the items of a leading ';' line.
void ScriptText::readHeader() {
    script_resolution = 0;
    global_border = 200;
    if (script_length == 0 || buffer[0] != ';') return;
    const char* p = buffer.data() + 1;  // padding makes the fixed-width looks safe
    const char* end = buffer.data() + script_length;
    while (p < end) {
        if (std::strncmp(p, "mode", 4) == 0) {
            if (std::strncmp(p + 4, "800", 3) == 0) script_resolution = 1;
            else if (std::strncmp(p + 4, "400", 3) == 0) script_resolution = 2;
            else if (std::strncmp(p + 4, "320", 3) == 0) script_resolution = 3;
            else script_resolution = 0;
            p += 7;
        } else if (std::strncmp(p, "value", 5) == 0) {
            p += 5;
            while (p < end && isBlank(*p)) ++p;
            uint32_t value = 0;
            while (p < end && *p >= '0' && *p <= '9') value = value * 10 + static_cast<uint32_t>(*p++ - '0');
            global_border = static_cast<int32_t>(value);
        } else {
            break;
        }
        if (p >= end || *p != ',') break;
        ++p;
    }
}

// ---- Buffer ----------------------------------------------------------------

void ScriptBuffer::reserve(size_t n, size_t keep) {
    if (n <= room) return;
    std::unique_ptr<char[]> grown(new char[n]);
    if (keep > 0) std::memcpy(grown.get(), bytes.get(), keep);
    bytes = std::move(grown);
    room = n;
}
