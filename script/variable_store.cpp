/*
 * Backs the store's inline accessors with the work that needs a search, a check or an allocation:
 * slots outside the fixed range, array declaration and addressing, limits and resets. Element
 * reads and writes both go through element(), which finds the declaration by number and turns
 * indexes into one position. The lookup tables hold raw pointers into array_decls, so whatever
 * moves or empties that list must rebuild them before the next lookup.
 */
#include "script/variable_store.h"

#include "script/script_messages.h"

namespace m = script_messages;

VariableSlot& VariableStore::extendedSlot(int32_t n) {
    for (auto& entry : extended_slots)
        if (entry.first == n) return entry.second;
    // Appending to a deque leaves references to earlier slots valid.
    extended_slots.emplace_back(n, VariableSlot());
    return extended_slots.back().second;
}

void VariableStore::setElement(const VariableRef& target, int32_t value, int offset) {
    if (target.kind & VAR_ARRAY_ELEM)
        *element(target, offset) = value;
    else
        failure.error(m::SET_INT_NO_VARIABLES);
}

// Reading a target that is neither number nor element gives 0, while setElement reports an error
// for it.
int32_t VariableStore::elementValue(const VariableRef& target) {
    if (target.kind & VAR_ARRAY_ELEM) return *element(target, 0);
    return 0;
}

// The number already stored is not clamped; the limit acts from the next storeNumber on.
void VariableStore::setIntLimit(int32_t n, int32_t lower, int32_t upper) {
    VariableSlot& slot = at(n);
    slot.limited = true;
    slot.lower = lower;
    slot.upper = upper;
}

void VariableStore::declareArray(int32_t number, const int32_t* declared_sizes, int dimension_count) {
    ArrayDecl decl;
    decl.number = number;
    decl.dimension_count = dimension_count;
    int64_t total = 1;
    for (int i = 0; i < dimension_count; ++i) {
        // A declared size of -1 passes and gives a dimension with no elements.
        if (declared_sizes[i] < -1 || declared_sizes[i] >= MAX_ARRAY_ELEMENTS) failure.error(m::ARRAY_SIZE_INVALID);
        decl.sizes[i] = declared_sizes[i] + 1;
        // Sizes 3 and 4 become 4 and 5, so 20 elements. Checking after each factor keeps the
        // product far inside 64 bits.
        total *= decl.sizes[i];
        if (total > MAX_ARRAY_ELEMENTS) failure.error(m::ARRAY_SIZE_INVALID);
    }
    if (total_array_elements + total > MAX_TOTAL_ARRAY_ELEMENTS) failure.error(m::ARRAYS_TOO_LARGE);
    total_array_elements += total;
    decl.elements.assign(static_cast<size_t>(total), 0);
    const ArrayDecl* const before = array_decls.data();
    array_decls.push_back(std::move(decl));
    if (array_decls.data() != before) return indexDeclarations();  // the list moved
    FixedBlock& f = *fixed;
    // The first declaration of a number keeps the table entry; a later one is still appended and
    // counted.
    if (static_cast<uint32_t>(number) < static_cast<uint32_t>(DIRECT_ARRAYS) && f.direct_decls[number] == &f.undeclared) {
        f.direct_decls[number] = &array_decls.back();
        indexNear(number);
    }
}

void VariableStore::indexNear(int32_t number) {
    FixedBlock& f = *fixed;
    const ArrayDecl* const decl = f.direct_decls[number];
    for (int n = 1; n <= 2; ++n) f.near_decls[n - 1][number] = decl->dimension_count == n ? decl : &f.undeclared;
}

ArrayDecl* VariableStore::searchDeclaration(int32_t number) {
    for (ArrayDecl& d : array_decls)
        if (d.number == number) return &d;
    return nullptr;
}

void VariableStore::indexDeclarations() {
    FixedBlock& f = *fixed;
    // Entries must be reset first: undeclared marks a number as still free in the loop below.
    for (ArrayDecl*& d : f.direct_decls) d = &f.undeclared;
    for (ArrayDecl& d : array_decls)
        if (static_cast<uint32_t>(d.number) < static_cast<uint32_t>(DIRECT_ARRAYS) && f.direct_decls[d.number] == &f.undeclared)
            f.direct_decls[d.number] = &d;
    for (int32_t number = 0; number < DIRECT_ARRAYS; ++number) indexNear(number);
}

int32_t* VariableStore::element(const VariableRef& ref, int offset) {
    ArrayDecl* const decl = declaration(ref.number);
    if (!decl) failure.error(m::ARRAY_NOT_DECLARED);
    // The sizes multiply to at most MAX_ARRAY_ELEMENTS, so the position fits in 32 bits.
    uint32_t position = 0;
    for (int i = 0; i < decl->dimension_count; ++i) {
        const int32_t index = i < ref.index_count ? ref.indexes[i] : 0;  // not given: 0
        const uint32_t size = static_cast<uint32_t>(decl->sizes[i]);
        // A negative index is refused like one past the end.
        if (static_cast<uint32_t>(index) >= size) failure.error(m::ARRAY_INDEX_OUT_OF_RANGE);
        // With sizes 4 and 5, indexes (2, 3) give 2 * 5 + 3 = 13.
        position = position * size + static_cast<uint32_t>(index);
    }
    // The offset may not cross into the next row: from (2, 3), offset 1 gives position 14, offset
    // 2 is refused.
    if (offset != 0) {
        const int last = decl->dimension_count - 1;
        const int64_t moved = (last >= 0 && last < ref.index_count ? int64_t(ref.indexes[last]) : 0) + offset;
        const int64_t last_size = last >= 0 ? decl->sizes[last] : 1;
        if (moved < 0 || moved >= last_size) failure.error(m::ARRAY_OFFSET_OUT_OF_RANGE);
        position = static_cast<uint32_t>(static_cast<int64_t>(position) + offset);
    }
    return &decl->elements[position];
}

void VariableStore::resetAll() {
    for (VariableSlot& slot : fixed->slots) slot = VariableSlot();
    extended_slots.clear();
    array_decls.clear();
    // Must follow the clear, or the tables would still point at destroyed declarations.
    indexDeclarations();
    total_array_elements = 0;
    number_aliases.clear();
    text_aliases.clear();
}

// Limits survive, unlike in resetAll. Negative slot numbers lie below a border of 0 and are
// cleared too.
void VariableStore::resetGameVariables(int32_t border) {
    for (int32_t n = 0; n < FIXED_SLOTS && n < border; ++n) {
        fixed_slots[static_cast<size_t>(n)].number = 0;
        fixed_slots[static_cast<size_t>(n)].clearText();
    }
    for (auto& entry : extended_slots) {
        if (entry.first < border) {
            entry.second.number = 0;
            entry.second.clearText();
        }
    }
}
