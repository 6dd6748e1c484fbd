// The variable store: numbered slots (number, limit, text), numeric arrays and
// the number and text aliases. It knows nothing of the script text, so it can
// be used and tested on its own; errors go to its ScriptFailure.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "script/script_failure.h"
#include "script/script_types.h"

// A slot of the fixed range, 64 bytes apart: the address of slot n is one
// shift from n (the evaluator reads them without a call).
struct alignas(64) FixedSlot : VariableSlot {};

class VariableStore {
public:
    static constexpr int FIXED_SLOTS = 4096;
    // Most elements one array may have, and all arrays together (256 MB of
    // elements): far above any real game's, and a bound on what a script can
    // make the engine allocate.
    static constexpr int64_t MAX_ARRAY_ELEMENTS = int64_t(1) << 24;
    static constexpr int64_t MAX_TOTAL_ARRAY_ELEMENTS = int64_t(1) << 26;

    // Array numbers 0 .. DIRECT_ARRAYS - 1 find their declaration in a table,
    // the others by a search.
    static constexpr int DIRECT_ARRAYS = 256;
    // What the evaluator reaches from one pointer, in one block that never
    // moves: the direct table of declarations, the mark of wide target
    // indexes and the fixed slots.
    struct FixedBlock {
        // For a number not declared, undeclared: no dimension, no element
        // and every size 0 (no index is inside it).
        ArrayDecl* direct_decls[DIRECT_ARRAYS];
        // The same for arrays of one and of two dimensions only
        // (near_decls[N - 1]): any other is undeclared there, so that a
        // lookup of N indexes needs no test of the dimensions.
        const ArrayDecl* near_decls[2][DIRECT_ARRAYS];
        ArrayDecl undeclared;
        // Set by the evaluator when it writes more than two indexes into the
        // current target: until it clears them again, a reading of one or two
        // indexes must clear the rest (else they are 0 already).
        bool wide_target_indexes = false;
        FixedSlot slots[FIXED_SLOTS];

        // VariableStore::findElement. The sizes multiply to at most
        // MAX_ARRAY_ELEMENTS, so the position fits in 32 bits.
        const int32_t* findElement(const VariableRef& ref) const {
            if (static_cast<uint32_t>(ref.number) >= static_cast<uint32_t>(DIRECT_ARRAYS)) return nullptr;
            const ArrayDecl* const decl = direct_decls[static_cast<size_t>(ref.number)];
            if (decl == &undeclared) return nullptr;
            uint32_t position = 0;
            for (int i = 0; i < decl->dimension_count; ++i) {
                const uint32_t index = static_cast<uint32_t>(ref.indexes[i]);
                const uint32_t size = static_cast<uint32_t>(decl->sizes[i]);
                if (index >= size) return nullptr;
                position = position * size + index;
            }
            return decl->elements.data() + position;
        }
    };

    VariableStore() : fixed(new FixedBlock), fixed_slots(fixed->slots) { indexDeclarations(); }
    VariableStore(const VariableStore&) = delete;
    VariableStore& operator=(const VariableStore&) = delete;

    void setFailure(const ScriptFailure& f) { failure = f; }

    // The slot of any variable number (4096 and above, and negatives, are created on first use).
    VariableSlot& at(int32_t n) {
        if (static_cast<uint32_t>(n) < static_cast<uint32_t>(FIXED_SLOTS)) return fixed_slots[static_cast<size_t>(n)];
        return extendedSlot(n);
    }
    // Slots 0 .. FIXED_SLOTS - 1, which never move, and the block they are in.
    FixedSlot* fixedSlots() { return fixed_slots; }
    FixedBlock* fixedBlock() { return fixed.get(); }
    // Stores into slot n with its limit applied.
    void storeNumber(int32_t n, int32_t value) {
        VariableSlot& slot = at(n);
        if (slot.limited) {
            if (value < slot.lower) value = slot.lower;
            else if (value > slot.upper) value = slot.upper;
        }
        slot.number = value;
    }
    // A number variable (offset added to its number) or an array element
    // (offset added to the last index); anything else is a script error.
    void setInt(const VariableRef& target, int32_t value, int offset = 0) {
        if (target.kind & VAR_NUMBER)
            storeNumber(static_cast<int32_t>(static_cast<uint32_t>(target.number) + static_cast<uint32_t>(offset)), value);
        else
            setElement(target, value, offset);
    }
    int32_t targetValue(const VariableRef& target) {
        if (target.kind & VAR_NUMBER) return at(target.number).number;
        return elementValue(target);
    }
    void setIntLimit(int32_t n, int32_t lower, int32_t upper);

    // Appends a declaration: each size s holds indexes 0..s, all elements 0.
    void declareArray(int32_t number, const int32_t* declared_sizes, int dimension_count);
    // The declaration that array number names (the first one made for it), or null.
    ArrayDecl* declaration(int32_t number) {
        if (static_cast<uint32_t>(number) < static_cast<uint32_t>(DIRECT_ARRAYS)) {
            ArrayDecl* const decl = fixed->direct_decls[static_cast<size_t>(number)];
            return decl == &fixed->undeclared ? nullptr : decl;
        }
        return searchDeclaration(number);
    }
    // The element a reference names (offset added to its last index); errors
    // for an undeclared array or an index outside its size.
    int32_t* element(const VariableRef& ref, int offset);
    // The same without a call and without an offset, when the array is in the
    // direct table and every index inside its size (the indexes past
    // index_count must be 0, as element() reads them); null otherwise, for
    // element() to find or refuse.
    const int32_t* findElement(const VariableRef& ref) const { return fixed->findElement(ref); }
    // FixedBlock::wide_target_indexes.
    bool& wideTargetIndexes() { return fixed->wide_target_indexes; }

    // The declarations in the order made. Their elements may be changed
    // through it, the list itself not (declaration() keeps where each is).
    std::vector<ArrayDecl>& arrays() { return array_decls; }

    void addNumberAlias(const char* name, int32_t value) { number_aliases.push_back({name, value}); }
    void addTextAlias(const char* name, const char* text) { text_aliases.push_back({name, text}); }
    const std::vector<NumberAlias>& numberAliases() const { return number_aliases; }
    const std::vector<TextAlias>& textAliases() const { return text_aliases; }

    // definereset: every slot, array and alias cleared.
    void resetAll();
    // game / reset: numbers and texts of the slots below border cleared.
    void resetGameVariables(int32_t border);

private:
    VariableSlot& extendedSlot(int32_t n);
    ArrayDecl* searchDeclaration(int32_t number);
    void indexDeclarations();
    void indexNear(int32_t number);  // near_decls from direct_decls, number below DIRECT_ARRAYS
    void setElement(const VariableRef& target, int32_t value, int offset);
    int32_t elementValue(const VariableRef& target);

    ScriptFailure failure;
    std::unique_ptr<FixedBlock> fixed;
    FixedSlot* const fixed_slots;  // fixed->slots
    std::deque<std::pair<int32_t, VariableSlot>> extended_slots;  // stable addresses
    std::vector<ArrayDecl> array_decls;
    int64_t total_array_elements = 0;
    std::vector<NumberAlias> number_aliases;
    std::vector<TextAlias> text_aliases;
};
