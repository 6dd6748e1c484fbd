// Command tables: rows of {name, handler}, looked up through a per-letter index.
//
// Rows that share an initial letter stand together. The lookup takes the first
// row of the letter's range whose name equals the command exactly, so a later
// row of the same name is never reached.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "dispatch/handler_result.h"

// The rows of each initial letter grouped by name length, in table order: the
// lookup meets the same first match as a scan of the letter's rows in table
// order, while passing over most rows unread. Names of LONG_NAME bytes or more share
// the last group.
constexpr int LONG_NAME = 24;

// A row of a length group with the first HEAD_BYTES bytes of its name packed
// into one word: most names are that short, so one comparison decides a row.
constexpr int HEAD_BYTES = 8;

struct IndexedRow {
    uint64_t head;
    int row;
};

struct LetterIndex {
    std::vector<IndexedRow> by_length[26][LONG_NAME + 1];
    // Names of at most HEAD_BYTES bytes, most names, by their head alone (it
    // holds the whole name): open addressing, the first row of each name; row
    // -1 marks an empty slot. The lookup of such a name is one probe or two.
    static constexpr int SHORT_BITS = 9;
    static constexpr int SHORT_SLOTS = 1 << SHORT_BITS;
    IndexedRow short_names[SHORT_SLOTS];
    bool short_names_complete = true;  // false: too many short names, the lists alone are used
};

inline uint32_t shortNameSlot(uint64_t head) {
    return static_cast<uint32_t>((head * 0x9E3779B97F4A7C15ull) >> (64 - LetterIndex::SHORT_BITS));
}

// The first HEAD_BYTES bytes of name (length bytes), zero past its end, byte k in bits 8k.
inline uint64_t nameHead(const char* name, int length) {
    uint64_t head = 0;
    const int n = length < HEAD_BYTES ? length : HEAD_BYTES;
    for (int k = 0; k < n; ++k) head |= static_cast<uint64_t>(static_cast<unsigned char>(name[k])) << (8 * k);
    return head;
}

template <class Owner>
struct CommandRow {
    const char* name;
    int length;  // of name, so most rows are passed over without reading the name
    HandlerResult (Owner::*handler)();
    // Commands that only configure the interpreter: the parse error that
    // refuses them outside the definition section, checked by the dispatch
    // before the handler runs (REFUSED_WITH_NAME: the command's name, then
    // "not in the define section"). None for commands that run anywhere.
    const char* refusal = nullptr;
    // The handler as a plain function: the dispatch calls it without the
    // indirection of a member pointer, and only the rows with a refusal pay
    // for its check. Null where the rows are built at run time (the handler
    // then goes through the member pointer).
    HandlerResult (*run)(Owner&, const CommandRow&) = nullptr;
};

// The handler of a row, called directly.
template <class Owner, HandlerResult (Owner::*handler)()>
HandlerResult runCommandRow(Owner& owner, const CommandRow<Owner>&) {
    return (owner.*handler)();
}

// The handler of a row with a refusal: the owner refuses it first when the
// definition section is over.
template <class Owner, HandlerResult (Owner::*handler)()>
HandlerResult runDefineOnlyRow(Owner& owner, const CommandRow<Owner>& row) {
    owner.refuseUnlessDefine(row.refusal);
    return (owner.*handler)();
}

extern const char REFUSED_WITH_NAME[];

// A row whose name and handler come from one identifier, so they cannot drift apart.
#define KORVANE_COMMAND(Owner, name)                                                 \
    CommandRow<Owner>{#name, sizeof(#name) - 1, &Owner::name##Command, nullptr, \
                      &runCommandRow<Owner, &Owner::name##Command>}
// A row refused outside the definition section with the given parse error.
#define KORVANE_DEFINE_ONLY(Owner, name, refusal)                                    \
    CommandRow<Owner>{#name, sizeof(#name) - 1, &Owner::name##Command, refusal, \
                      &runDefineOnlyRow<Owner, &Owner::name##Command>}

inline bool isLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

template <class Owner>
LetterIndex buildLetterIndex(const CommandRow<Owner>* rows, int count) {
    LetterIndex index;
    for (IndexedRow& slot : index.short_names) slot = IndexedRow{0, -1};
    int short_rows = 0;
    for (int i = 0; i < count; ++i) {
        char c = rows[i].name[0];
        if (!isLowerLetter(c)) continue;
        int length = rows[i].length < LONG_NAME ? rows[i].length : LONG_NAME;
        const uint64_t head = nameHead(rows[i].name, rows[i].length);
        index.by_length[c - 'a'][length].push_back({head, i});
        if (rows[i].length > HEAD_BYTES || rows[i].length == 0) continue;
        // Table order: a later row of the same name is never reached.
        uint32_t s = shortNameSlot(head);
        while (index.short_names[s].row >= 0 && index.short_names[s].head != head) s = (s + 1) & (LetterIndex::SHORT_SLOTS - 1);
        if (index.short_names[s].row >= 0) continue;
        // One slot always stays empty, so every probe ends.
        if (short_rows + 1 >= LetterIndex::SHORT_SLOTS) {
            index.short_names_complete = false;
            continue;
        }
        ++short_rows;
        index.short_names[s] = IndexedRow{head, i};
    }
    return index;
}

// A name of 1 to HEAD_BYTES bytes by its head. Names hold no NUL: the
// head of a short name is the name itself.
template <class Owner>
inline const CommandRow<Owner>* findShortCommand(const CommandRow<Owner>* rows, const LetterIndex& index,
                                                 uint64_t head) {
    // An empty slot's head is 0, which no name has: a matching head is a row.
    for (uint32_t s = shortNameSlot(head);; s = (s + 1) & (LetterIndex::SHORT_SLOTS - 1)) {
        const IndexedRow& slot = index.short_names[s];
        if (slot.head == head) return &rows[slot.row];
        if (slot.row < 0) return nullptr;
    }
}

template <class Owner>
[[gnu::noinline]] const CommandRow<Owner>* findCommandInLists(const CommandRow<Owner>* rows, const LetterIndex& index,
                                                             const char* name, int length, uint64_t head);

// The row for name (length bytes, beginning with a letter a-z) whose head is
// given, or null.
template <class Owner>
inline const CommandRow<Owner>* findCommandByHead(const CommandRow<Owner>* rows, const LetterIndex& index,
                                           const char* name, int length, uint64_t head) {
    if (length <= HEAD_BYTES && index.short_names_complete) {
        return length > 0 ? findShortCommand(rows, index, head) : nullptr;
    }
    return findCommandInLists(rows, index, name, length, head);
}

// The rows of the name's letter and length, in table order.
template <class Owner>
[[gnu::noinline]] const CommandRow<Owner>* findCommandInLists(const CommandRow<Owner>* rows, const LetterIndex& index,
                                                             const char* name, int length, uint64_t head) {
    const std::vector<IndexedRow>& candidates = index.by_length[name[0] - 'a'][length < LONG_NAME ? length : LONG_NAME];
    for (const IndexedRow& candidate : candidates) {
        const CommandRow<Owner>& row = rows[candidate.row];
        if (candidate.head != head || row.length != length) continue;
        int k = HEAD_BYTES;  // the head covered the rest of shorter names
        while (k < length && row.name[k] == name[k]) ++k;
        if (k >= length) return &row;
    }
    return nullptr;
}

// As nameHead, for a name inside a token buffer: HEAD_BYTES bytes from name on
// are readable, so the head is one load and a mask.
inline uint64_t tokenNameHead(const char* name, int length) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t word;
    std::memcpy(&word, name, sizeof word);
    return length >= HEAD_BYTES ? word : word & ((uint64_t(1) << (8 * length)) - 1);
#else
    return nameHead(name, length);
#endif
}

// The row for a command name in the token buffer (length bytes, HEAD_BYTES readable).
template <class Owner>
const CommandRow<Owner>* findCommandInToken(const CommandRow<Owner>* rows, const LetterIndex& index,
                                            const char* name, int length) {
    return findCommandByHead(rows, index, name, length, tokenNameHead(name, length));
}

// The row for a NUL-terminated name, or null.
template <class Owner>
const CommandRow<Owner>* findCommand(const CommandRow<Owner>* rows, const LetterIndex& index,
                                     const char* name) {
    const int length = static_cast<int>(strlen(name));
    return findCommandByHead(rows, index, name, length, nameHead(name, length));
}

// The voice short forms: "v" or "dv" followed by a digit.
enum class VoiceShortForm { None, Voice, ChannelVoice };

inline VoiceShortForm voiceShortForm(const char* token) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (token[0] == 'v' && digit(token[1])) return VoiceShortForm::Voice;
    if (token[0] == 'd' && token[1] == 'v' && digit(token[2])) return VoiceShortForm::ChannelVoice;
    return VoiceShortForm::None;
}
