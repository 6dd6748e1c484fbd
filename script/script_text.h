// ScriptText: the script bytes of one game and their label index. Finds the
// script files of a directory, reads and descrambles them, converts their line
// ends into one buffer, reads the header line and indexes the labels. Every
// position kept elsewhere (call frames, the '~' mark, saved games) is an
// offset into its one buffer, which is followed by NUL padding.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#endif

#include "script/label_index.h"
#include "script/script_failure.h"
#include "script/script_types.h"

// The script bytes: grown without zero-filling (the whole script passes through
// it once), content kept on growth.
class ScriptBuffer {
public:
    char* data() { return bytes.get(); }
    const char* data() const { return bytes.get(); }
    char& operator[](size_t i) { return bytes[i]; }
    char operator[](size_t i) const { return bytes[i]; }
    size_t capacity() const { return room; }
    void reserve(size_t n, size_t keep);  // at least n bytes; the first keep survive

private:
    std::unique_ptr<char[]> bytes;
    size_t room = 0;
};

class ScriptText {
public:
    ScriptText();
    ScriptText(const ScriptText&) = delete;
    ScriptText& operator=(const ScriptText&) = delete;

    // Where a script error goes (the KeyTable form without a key table).
    void setFailure(const ScriptFailure& to) { failure = to; }

    // Finds, reads and decodes the script of a directory (an engine path ending
    // in '\'), reads the header, builds the label index. 0, or -1 with the
    // missing-script (or too-large) message when there is none to load.
    int load(const std::string& directory);
    // Loads a script from bytes already in memory, one entry per file, as load
    // would after reading them.
    void loadFromParts(const std::vector<std::pair<const uint8_t*, size_t>>& parts, ScriptForm form);
    // Decodes one open file onto the end of the text (not finished: no index).
    void readPart(FILE* file, ScriptForm form);
    // The label index again, from the whole text at once.
    void indexLabels() { index.build(buffer.data(), script_length); }

    const char* data() const { return buffer.data(); }
    int length() const { return script_length; }
    // Counts the texts loaded: what was found in an earlier one means nothing now.
    uint32_t generation() const { return load_generation; }
    const std::string& directory() const { return script_directory; }
    int scriptResolution() const { return script_resolution; }  // 0..3
    int32_t globalBorder() const { return global_border; }
    const LabelIndex& labels() const { return index; }
    int labelCount() const { return label_count; }  // label lines counted while loading

    // Called once a large file is mapped, before any of it is read (tests
    // shrink the file there, as another process could).
    void setAfterMappingHook(std::function<void()> hook) { after_mapping = std::move(hook); }

    // Copies a 256-byte table and marks it present; nullptr installs the identity.
    void installKeyTable(const uint8_t* table);
    const uint8_t* keyTable() const { return key_table; }
    bool keyTablePresent() const { return key_table_present; }

    // Off: loading takes the byte-at-a-time steps even where the machine has
    // the vector instructions (tests compare the two).
    void useVectorSteps(bool on) { vector_steps = on; }

    // A large mapped key-table file is decoded on a second core while this
    // one converts it (Auto: from 4 MB, where the process may run on two
    // CPUs). Tests force one way or the other.
    enum class DecodeThread { Auto, Off, On };
    void useDecodeThread(DecodeThread how) { decode_thread = how; }
    // Whether the last mapped file was decoded by the second thread.
    bool decodedOnThread() const { return decoded_on_thread; }

private:
    // How the bytes of a block are still scrambled: a key pattern for the XOR
    // forms (none: as they are), for the rotating key from the block's phase.
    // For the key table: the table (stored byte to script byte), and for
    // the vectorised pass its shuffle rows and the stored bytes that read as
    // CR, LF, '*', ' ' and '\t'.
    struct BlockKey {
        const uint8_t* pattern = nullptr;
        bool rotating = false;
        uint32_t phase = 0;
        const uint8_t* table = nullptr;
        const uint8_t* rows = nullptr;
        const uint8_t* marks = nullptr;
    };
    void clear();
    bool loadMappedPart(FILE* file, ScriptForm form);
    void loadPart(ScriptForm form, const std::function<size_t(char* to, size_t room)>& read);
    void decodeBlock(const uint8_t* in, uint8_t* out, size_t length, ScriptForm form, uint32_t* key_index);
    size_t convertBlock(const char* in, size_t length, bool last_block, const BlockKey& key);
    bool prepareFusedSubstitution();
    size_t convertAndNumber(const char* in, size_t length, char* out, size_t* done, const BlockKey& key);
    bool startDecoder(const uint8_t* mapped, size_t size);
    void joinDecoder();
    static void* decodeMapped(void* self);
    void finishPart();
    void finishLoading();
    void readHeader();

    ScriptFailure failure;
    std::function<void()> after_mapping;
    ScriptBuffer buffer;  // script_length bytes, then NUL padding
    int script_length = 0;
    uint32_t load_generation = 0;
    std::string script_directory;
    int script_resolution = 0;
    int32_t global_border = 200;
    LabelIndex index;
    int label_count = 0;
    uint8_t key_table[256];
    bool key_table_present = false;
    bool vector_steps = true;
    DecodeThread decode_thread = DecodeThread::Auto;
    bool decoded_on_thread = false;
    // What only loading needs, made when a load starts and dropped when it
    // ends: the label indexing as it goes, the copies of blocks, the key
    // table for byte pairs and the line-end state carried across the blocks
    // of one file.
    struct LoadingState {
        LabelScan scan;
        std::unique_ptr<int[]> label_room;  // label lines found by the vectorised pass: '*' position, line
        size_t label_room_size = 0;
        size_t labels_found = 0;  // noted once the block is written
        std::vector<uint8_t> rest_copy;  // the bytes of a block converted the general way
        std::vector<uint8_t> block_copy;  // a mapped block that is decoded, or the last one
        std::vector<uint16_t> key_pairs;  // while a KeyTable file is read
        uint8_t shuffle_rows[512];  // the same, for the vectorised substitution
        bool shuffle_rows_made = false;
        uint8_t substitution[256];  // stored byte to script byte, while a KeyTable file is read
        uint8_t marks[5];  // the stored bytes that read as CR, LF, '*', ' ', '\t'
        bool cr_pending = false;
        // A mapped key-table file decoded by the second thread, with
        // BLOCK_SLACK readable bytes after it; the bytes done so far, published
        // by that thread; whether it met a fault (the file shrank); whether
        // the reader asks it to stop.
        std::unique_ptr<uint8_t[]> decoded;
        const uint8_t* decode_from = nullptr;
        size_t decode_size = 0;
        std::atomic<size_t> decoded_bytes{0};
        std::atomic<bool> decode_failed{false};
        std::atomic<bool> decode_stop{false};
#if defined(__unix__) || defined(__APPLE__)
        pthread_t decoder;
#endif
        bool decoder_running = false;
    };
    std::unique_ptr<LoadingState> loading;
};
