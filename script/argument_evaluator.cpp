#include "script/argument_evaluator.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "script/char_class.h"
#include "script/script_messages.h"

namespace m = script_messages;

namespace {

constexpr size_t MAX_JOINED_STR = 2046;
constexpr int SMALL_STACK = ArgumentEvaluator::PLAIN_NUMBERS;

const char* const FAILURE_MESSAGES[] = {
    m::NESTING_TOO_DEEP,          // FAIL_NESTING
    m::CLOSING_PARENTHESIS_MISSING,  // FAIL_PARENTHESIS
    m::ARRAY_BRACKET_MISSING,     // FAIL_BRACKET
    m::ARRAY_TOO_MANY_DIMENSIONS, // FAIL_DIMENSIONS
    m::STR_PARENTHESIS_MISSING,   // FAIL_STR_PARENTHESIS
    m::STR_ALIAS_DIGIT_FIRST,     // FAIL_STR_DIGIT_FIRST
    m::STR_TOO_LONG,              // FAIL_STR_TOO_LONG
};

inline void setVariableTarget(VariableRef& t, int kind, int32_t n) {
    t.kind = kind;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The number and an index_count of 0 side by side: one store of 8 bytes.
    static_assert(offsetof(VariableRef, index_count) == offsetof(VariableRef, number) + 4, "number, then index_count");
    const uint64_t number_and_no_index = static_cast<uint32_t>(n);
    std::memcpy(reinterpret_cast<char*>(&t) + offsetof(VariableRef, number), &number_and_no_index, 8);
#else
    t.number = n;
    t.index_count = 0;
#endif
}

// The array number and count indexes at stack[0 .. count] into the target.
inline void setArrayTarget(bool& wide_indexes, VariableRef& t, const int32_t* stack, int count, int kind) {
    if (count > 2) wide_indexes = true;
    t.kind = kind;
    t.number = stack[0];
    t.index_count = count;
    std::memset(t.indexes, 0, sizeof t.indexes);
    for (int k = 0; k < count; ++k) t.indexes[k] = stack[1 + k];
}

// Byte k of a row's aux (0: the low one), read as a byte from memory where
// it is used: the compiler then keeps no register for the aux of an
// ElementAt while its indexes are found (the stores into the target between
// may change any byte for all it knows).
inline unsigned auxByte(const ArgInstr* in, int k) {
    static_assert(sizeof in->aux == 2, "two bytes");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    k = 1 - k;
#endif
    return reinterpret_cast<const unsigned char*>(&in->aux)[k];
}

// The target of an element of one or two indexes (i1 0 for one): its own
// indexes, 0 past them (clearing them when a wider one was written).
inline void setNearArrayTarget(bool& wide_indexes, VariableRef& t, int kind, int32_t number, int count, int32_t i0,
                               int32_t i1) {
    t.kind = kind;
    t.number = number;
    t.index_count = count;
    if (wide_indexes) {
        std::memset(t.indexes, 0, sizeof t.indexes);
        wide_indexes = false;
    }
    t.indexes[0] = i0;
    t.indexes[1] = i1;
}

// The element of array number at indexes i[0 .. N) in the direct table, when
// it has N dimensions and each index is inside its size; null otherwise.
template <int N>
inline const int32_t* directIndexed(const VariableStore::FixedBlock* block, int32_t number, const int32_t* i) {
    if (static_cast<uint32_t>(number) >= static_cast<uint32_t>(VariableStore::DIRECT_ARRAYS)) return nullptr;
    const ArrayDecl* const decl = block->near_decls[N - 1][number];  // of other dimensions: no size
    uint32_t position = 0;  // below MAX_ARRAY_ELEMENTS
    for (int k = 0; k < N; ++k) {
        const uint32_t index = static_cast<uint32_t>(i[k]);
        const uint32_t size = static_cast<uint32_t>(decl->sizes[k]);
        if (index >= size) return nullptr;
        position = position * size + index;
    }
    return decl->elements.data() + position;
}

// The element of an ElementAt of N indexes into *element, its indexes
// written into the target, when its array is in the direct table with N
// dimensions and each index is a constant or a fixed slot's number inside
// its size; false otherwise (the indexes written may then be short of N).
template <int N>
inline bool directElement(const VariableStore::FixedBlock* block, const ArgInstr* in, int32_t number,
                          VariableRef& t, int32_t* element) {
    if (static_cast<uint32_t>(number) >= static_cast<uint32_t>(VariableStore::DIRECT_ARRAYS)) return false;
    const ArrayDecl* const decl = block->near_decls[N - 1][number];  // of other dimensions: no size
    // Each size read where it is used, across the store into the target (the
    // compiler then keeps no register for it).
    const int32_t* const sizes = decl->sizes;
    uint32_t position = 0;  // below MAX_ARRAY_ELEMENTS
    for (int k = 0; k < N; ++k) {
        position *= static_cast<uint32_t>(sizes[k]);
        // Unsigned: a negative index is refused as one past the end.
        uint32_t index = static_cast<uint32_t>(in[1 + k].value);
        if ((auxByte(in, 0) >> k) & 1u) {
            if (index >= static_cast<uint32_t>(VariableStore::FIXED_SLOTS)) return false;
            index = static_cast<uint32_t>(block->slots[index].number);
        }
        t.indexes[k] = static_cast<int32_t>(index);
        if (index >= static_cast<uint32_t>(sizes[k])) return false;
        if (k + 1 == N) {
            // The last index added in 64 bits: both halves are 32-bit values
            // already, so the sum needs no widening of its own.
            *element = decl->elements.data()[size_t{position} + index];
            return true;
        }
        position += index;
    }
    return false;  // (no N of 0)
}

}  // namespace

std::string ArgumentEvaluator::copyOf(const TextRange& t) const {
    std::string out;
    if (t.label) {
        out += '*';
        for (size_t k = 0; k < t.length; ++k) out += script_chars::lowerAscii(t.bytes[k]);
    } else {
        out.assign(t.bytes, t.length);
    }
    return out;
}

TextRange ArgumentEvaluator::choose(const TextRange* file_loaded_otherwise) {
    const std::string file = copyOf(file_loaded_otherwise[0]);
    const bool loaded = file_log_query && file_log_query(file.c_str());
    const TextRange& pick = file_loaded_otherwise[loaded ? 1 : 2];
    if (pick.size() > MAX_JOINED_STR) failure.error(m::STR_TOO_LONG);
    chosen.push_back(copyOf(pick));
    return TextRange{chosen.back().data(), chosen.back().size(), false};
}

void ArgumentEvaluator::append(const TextRange& t) {
    if (!t.label) return appendBytes(t.bytes, t.length);
    const size_t length = t.size();
    if (static_cast<size_t>(*joined_length) + length > MAX_JOINED_STR) failure.error(m::STR_TOO_LONG);
    char* out = joined + *joined_length;
    *out++ = '*';
    for (size_t k = 0; k < t.length; ++k) out[k] = script_chars::lowerAscii(t.bytes[k]);
    *joined_length += static_cast<int>(length);
    joined[*joined_length] = '\0';
}

void ArgumentEvaluator::appendBytes(const char* bytes, size_t length) {
    if (static_cast<size_t>(*joined_length) + length > MAX_JOINED_STR) failure.error(m::STR_TOO_LONG);
    char* out = joined + *joined_length;
    std::memcpy(out, bytes, length);
    out[length] = '\0';
    *joined_length += static_cast<int>(length);
}

int32_t* ArgumentEvaluator::deepNumbers(size_t size) {
    deep_numbers.resize(size);
    return deep_numbers.data();
}

TextRange* ArgumentEvaluator::deepTexts(size_t size) {
    deep_texts.resize(size);
    return deep_texts.data();
}

void ArgumentEvaluator::unknownAlias(const ArgInstr& in) const {
    char name[512];
    const size_t length = in.aux < sizeof name ? in.aux : sizeof name - 1;
    for (size_t k = 0; k < length; ++k) name[k] = script_chars::lowerAscii(script[in.value + static_cast<int32_t>(k)]);
    name[length] = '\0';
    std::printf(m::STR_ALIAS_UNKNOWN_FORMAT, name);
    failure.exit();
}

// The operations are dispatched through a table of their labels where the
// compiler has them (one indirect jump at the end of each), else by a switch.
#if defined(__GNUC__)
#define ARG_THREADED 1
#else
#define ARG_THREADED 0
#endif
#if ARG_THREADED
#define ARG_OP(name) op_##name
#define ARG_NEXT(step)                                  \
    do {                                                \
        at += (step) * ptrdiff_t{sizeof(ArgInstr)};     \
        if (at == 0) goto finished;                     \
        goto *LABELS[static_cast<uint8_t>(ARG_IN->op)]; \
    } while (0)
#else
#define ARG_OP(name) case ArgOp::name
#define ARG_NEXT(step)                              \
    do {                                            \
        at += (step) * ptrdiff_t{sizeof(ArgInstr)}; \
        goto next;                                  \
    } while (0)
#endif
// What PLAIN leaves to the full run; the full run calls.
#define ARG_PLAIN_OR(call)          \
    do {                            \
        if (PLAIN) return GAVE_UP;  \
        call;                       \
    } while (0)

// TEXTS false: code that uses no text (shape.texts 0), run without setting up
// the text stack. PLAIN: a run that calls nothing (so that it keeps all it
// needs in registers) and gives up, returning GAVE_UP, at whatever would
// call: a variable past the fixed slots, an element the direct table does
// not find or element() has to refuse, a failure. It has no shape: its
// callers run it on code of at most PLAIN_NUMBERS numbers only. The full
// run then runs the code from its start. Running number code reads
// variables and writes only current_target, and the full run writes it
// again in the same order, so nothing of the run given up shows.
//
// The number on top of the stack is kept in top; the ones under it are in
// memory, the highest at stack[depth]. The first push stores top's starting 0
// under itself, so stack[0] is that 0 and the bottom number is stack[1] (or
// top while there is one number alone); the stack has room for one more
// than the shape's numbers, so the rare operations that want the whole stack
// in memory can store top onto it too. The depth is an index rather than a
// pointer: GCC then keeps no second copy of it at each push and pop.
template <bool TEXTS, bool PLAIN>
int64_t ArgumentEvaluator::runCode(const ArgInstr* code, size_t count) {
    // Read before any call: a run that calls may be followed by another.
    const CompiledArgument* const shape = PLAIN ? nullptr : run_shape;
    TextRange* const text = TEXTS ? run_text : nullptr;
    static_assert(!(TEXTS && PLAIN), "texts are run in full");
    int32_t small_numbers[SMALL_STACK + 1];
    TextRange small_texts[TEXTS ? SMALL_STACK : 1];
    int32_t* stack = small_numbers;
    if (!PLAIN && shape->numbers > SMALL_STACK) stack = deepNumbers(shape->numbers + 1u);
    TextRange* const texts = !TEXTS ? small_texts : shape->texts > SMALL_STACK ? deepTexts(shape->texts) : small_texts;
    if (TEXTS && !chosen.empty()) chosen.clear();  // the choices of an earlier run are on no stack now
    int32_t top = 0;
    ptrdiff_t depth = -1;  // of the highest number in memory, at stack[depth]
    TextRange* text_top = texts - 1;
    VariableRef& t = current_target;
    VariableStore& store = vars;
    // Text code reads its variables through at(); number code finds the fixed
    // slots, the direct table of arrays and the mark of wide indexes from
    // one pointer, without a call.
    VariableStore::FixedBlock* const block = TEXTS ? nullptr : fixed_block;
#define ARG_WIDE_INDEXES (TEXTS ? store.wideTargetIndexes() : block->wide_target_indexes)
    // The element the target names, or null (findElement).
#define ARG_FIND_ELEMENT(into)                                  \
    do {                                                        \
        if constexpr (TEXTS) into = store.findElement(t);       \
        else into = block->findElement(t);                      \
    } while (0)
    // The number of variable n.
    // The slot's place is checked in bytes, the number shifted once in its
    // register after setVariableTarget has stored it.
#define ARG_VARIABLE(n, into)                                                                      \
    do {                                                                                           \
        const int32_t number_ = (n);                                                               \
        const uint64_t place_ = uint64_t{static_cast<uint32_t>(number_)} * sizeof(FixedSlot);      \
        if (!TEXTS && place_ < uint64_t{VariableStore::FIXED_SLOTS} * sizeof(FixedSlot))           \
            into = reinterpret_cast<const FixedSlot*>(reinterpret_cast<const char*>(block->slots) + place_)->number; \
        else                                                                                       \
            ARG_PLAIN_OR(into = store.at(number_).number);                                         \
    } while (0)
    // The operation run is ARG_IN, at bytes before the end: at counts up to
    // 0, so that a step and the end test are one addition and its flag, and
    // the operations address their rows from end and at, with no pointer of
    // their own to keep.
    const char* const end = reinterpret_cast<const char*>(code + count);
    ptrdiff_t at = -static_cast<ptrdiff_t>(count * sizeof(ArgInstr));
#define ARG_IN (reinterpret_cast<const ArgInstr*>(end + at))
#if ARG_THREADED
    // In the order of ArgOp.
    static const void* const LABELS[] = {
        &&op_Const, &&op_Var, &&op_LoadVar, &&op_Nothing, &&op_Element, &&op_ElementAt, &&op_Index,
        &&op_TargetConst, &&op_Target, &&op_ArrayTarget, &&op_Text, &&op_Label, &&op_Alias, &&op_Empty,
        &&op_StrVar, &&op_Choose, &&op_Append, &&op_AppendText, &&op_UnknownAlias, &&op_Fail,
        &&op_AddConst, &&op_AddVar, &&op_SubConst, &&op_SubVar, &&op_MulConst, &&op_MulVar, &&op_DivConst,
        &&op_DivVar, &&op_ModConst, &&op_ModVar, &&op_Add, &&op_Sub, &&op_Mul, &&op_Div, &&op_Mod, &&op_Negate,
    };
    static_assert(sizeof LABELS / sizeof LABELS[0] == static_cast<size_t>(ArgOp::Negate) + 1, "a label per operation");
    if (!PLAIN && at == 0) goto finished;  // PLAIN: its callers give it one operation at least
    goto *LABELS[static_cast<uint8_t>(ARG_IN->op)];
    {
#else
next:
    if (at == 0) goto finished;  // (code of no operation too)
    switch (ARG_IN->op) {
#endif
    ARG_OP(Const):
        t.kind = VAR_NUMBER | VAR_LITERAL;
        stack[++depth] = top;
        top = ARG_IN->value;
        ARG_NEXT(1);
    ARG_OP(Var): {
        const int32_t n = ARG_IN->value;  // once: for all the compiler knows, the target's store may change the code
        setVariableTarget(t, VAR_NUMBER, n);
        stack[++depth] = top;
        ARG_VARIABLE(n, top);
        ARG_NEXT(1);
    }
    ARG_OP(LoadVar):
        setVariableTarget(t, VAR_NUMBER, top);
        ARG_VARIABLE(top, top);
        ARG_NEXT(1);
    ARG_OP(Nothing):
        t.kind = VAR_NONE;
        stack[++depth] = top;
        top = 0;
        ARG_NEXT(1);
    ARG_OP(Element): {
        if (PLAIN) {
            // One or two indexes, the last in top, into an array of as many
            // dimensions in the direct table: without the loops of the
            // general way (which the full run takes for any other).
            const int32_t* element;
            if (ARG_IN->arg == 1) {
                const int32_t indexes[1] = {top};
                setNearArrayTarget(ARG_WIDE_INDEXES, t, VAR_ARRAY_ELEM, stack[depth], 1, top, 0);
                element = directIndexed<1>(block, stack[depth], indexes);
                depth -= 1;
            } else if (ARG_IN->arg == 2) {
                const int32_t indexes[2] = {stack[depth], top};
                setNearArrayTarget(ARG_WIDE_INDEXES, t, VAR_ARRAY_ELEM, stack[depth - 1], 2, indexes[0], top);
                element = directIndexed<2>(block, stack[depth - 1], indexes);
                depth -= 2;
            } else {
                return GAVE_UP;
            }
            if (!element) return GAVE_UP;
            top = *element;
            ARG_NEXT(1);
        }
        // The array number and the indexes from memory: top goes there too.
        stack[++depth] = top;
        depth -= ARG_IN->arg;
        setArrayTarget(ARG_WIDE_INDEXES, t, stack + depth, ARG_IN->arg, VAR_ARRAY_ELEM);
        --depth;
        const int32_t* element;
        ARG_FIND_ELEMENT(element);
        if (element) top = *element;
        else ARG_PLAIN_OR(top = *store.element(t, 0));
        ARG_NEXT(1);
    }
    ARG_OP(ElementAt): {
        // Its indexes into the target; the element found as for Element, and
        // pushed or applied to the top.
        int32_t element;
        // Each way on to the next operation from its own place (no jump
        // to a shared one).
#define ARG_ELEMENT_APPLIED(op)                                        \
    case op:                                                           \
        top = applyArgOperator(op, top, element);                      \
        ARG_NEXT(0);
#define ARG_ELEMENT_FOUND(indexes)                                     \
    do {                                                               \
        const int op_ = auxByte(ARG_IN, 1);                            \
        at += (1 + (indexes)) * ptrdiff_t{sizeof(ArgInstr)};           \
        switch (op_) {                                                 \
        case 0:                                                        \
            stack[++depth] = top;                                      \
            top = element;                                             \
            ARG_NEXT(0);                                               \
        ARG_ELEMENT_APPLIED('-')                                       \
        ARG_ELEMENT_APPLIED('+')                                       \
        ARG_ELEMENT_APPLIED('*')                                       \
        ARG_ELEMENT_APPLIED('/')                                       \
        ARG_ELEMENT_APPLIED('m')                                       \
        default:                                                       \
            top = applyArgOperator(op_, top, element);                 \
            ARG_NEXT(0);                                               \
        }                                                              \
    } while (0)
        const int32_t number = ARG_IN->value;
        t.kind = VAR_ARRAY_ELEM;
        t.number = number;
        // Past the indexes written, the target's are 0 (wide_target_indexes).
        if (ARG_WIDE_INDEXES) {
            std::memset(t.indexes, 0, sizeof t.indexes);
            ARG_WIDE_INDEXES = false;
        }
        // One or two indexes in the direct table: each count on a way of its
        // own, with nothing more to keep. (Text code has no fixed-slot
        // pointer: its elements are found the general way.)
        if (!TEXTS && ARG_IN->arg == 2) {
            t.index_count = 2;
            if (directElement<2>(block, ARG_IN, number, t, &element)) ARG_ELEMENT_FOUND(2);
        } else if (!TEXTS && ARG_IN->arg == 1) {
            t.index_count = 1;
            t.indexes[1] = 0;
            if (directElement<1>(block, ARG_IN, number, t, &element)) ARG_ELEMENT_FOUND(1);
        }
        // The plain run leaves any other element to the full run.
        if (PLAIN) return GAVE_UP;
        const unsigned indexes = ARG_IN->arg;
        t.index_count = static_cast<int>(indexes);
        // The first two as well: `?n` alone makes an ElementAt of no index.
        t.indexes[0] = 0;
        t.indexes[1] = 0;
        if (indexes > 2) ARG_WIDE_INDEXES = true;
        for (unsigned k = 0; k < indexes; ++k) {
            const int32_t index = ARG_IN[1 + k].value;
            if ((ARG_IN->aux >> k) & 1u) ARG_VARIABLE(index, t.indexes[k]);
            else t.indexes[k] = index;
        }
        const int32_t* found;
        ARG_FIND_ELEMENT(found);
        if (!found) found = store.element(t, 0);
        element = *found;
        ARG_ELEMENT_FOUND(indexes);
#undef ARG_ELEMENT_FOUND
#undef ARG_ELEMENT_APPLIED
    }
    ARG_OP(Index):  // read by its ElementAt
        ARG_NEXT(1);
    // Apply, ApplyConst and ApplyVar of one operator.
#define ARG_APPLYING(name, op)                                  \
    ARG_OP(name):                                               \
        top = applyArgOperator(op, stack[depth], top);          \
        --depth;                                                \
        ARG_NEXT(1);                                            \
    ARG_OP(name##Const):                                        \
        t.kind = VAR_NUMBER | VAR_LITERAL;                      \
        top = applyArgOperator(op, top, ARG_IN->value);             \
        ARG_NEXT(1);                                            \
    ARG_OP(name##Var): {                                        \
        const int32_t n = ARG_IN->value;                        \
        setVariableTarget(t, VAR_NUMBER, n);                    \
        int32_t value;                                          \
        ARG_VARIABLE(n, value);                                 \
        top = applyArgOperator(op, top, value);                 \
        ARG_NEXT(1);                                            \
    }
    ARG_APPLYING(Add, '+')
    ARG_APPLYING(Sub, '-')
    ARG_APPLYING(Mul, '*')
    ARG_APPLYING(Div, '/')
    ARG_APPLYING(Mod, 'm')
#undef ARG_APPLYING
    ARG_OP(Negate):
        top = static_cast<int32_t>(0u - static_cast<uint32_t>(top));
        ARG_NEXT(1);
    ARG_OP(TargetConst):
        setVariableTarget(t, ARG_IN->aux, ARG_IN->value);
        ARG_NEXT(1);
    ARG_OP(Target):
        setVariableTarget(t, ARG_IN->aux, top);
        top = stack[depth--];
        ARG_NEXT(1);
    ARG_OP(ArrayTarget):
        if (PLAIN) {
            // One or two indexes, the last in top, without the loops of
            // setArrayTarget (the full run takes any other count).
            const int kind = VAR_ARRAY_ELEM | ARG_IN->aux;
            if (ARG_IN->arg == 1) {
                setNearArrayTarget(ARG_WIDE_INDEXES, t, kind, stack[depth], 1, top, 0);
                top = stack[depth - 1];
                depth -= 2;
            } else if (ARG_IN->arg == 2) {
                setNearArrayTarget(ARG_WIDE_INDEXES, t, kind, stack[depth - 1], 2, stack[depth], top);
                top = stack[depth - 2];
                depth -= 3;
            } else {
                return GAVE_UP;
            }
            ARG_NEXT(1);
        }
        stack[++depth] = top;
        depth -= ARG_IN->arg + 1;
        setArrayTarget(ARG_WIDE_INDEXES, t, stack + depth + 1, ARG_IN->arg, VAR_ARRAY_ELEM | ARG_IN->aux);
        top = stack[depth--];
        ARG_NEXT(1);
    ARG_OP(Text):
        if (!TEXTS) __builtin_unreachable();
        t.kind = ARG_IN->arg;
        *++text_top = TextRange{script + ARG_IN->value, ARG_IN->aux, false};
        ARG_NEXT(1);
    ARG_OP(Label):
        if (!TEXTS) __builtin_unreachable();
        t.kind = VAR_LITERAL;
        *++text_top = TextRange{script + ARG_IN->value, ARG_IN->aux, true};
        ARG_NEXT(1);
    ARG_OP(Alias): {
        if (!TEXTS) __builtin_unreachable();
        const std::string& alias = store.textAliases()[static_cast<size_t>(ARG_IN->value)].text;
        t.kind = VAR_LITERAL;
        *++text_top = TextRange{alias.data(), alias.size(), false};
        ARG_NEXT(1);
    }
    ARG_OP(Empty):
        if (!TEXTS) __builtin_unreachable();
        t.kind = VAR_NONE;
        *++text_top = TextRange{"", 0, false};
        ARG_NEXT(1);
    ARG_OP(StrVar): {
        if (!TEXTS) __builtin_unreachable();
        const int32_t n = top;
        top = stack[depth--];
        setVariableTarget(t, VAR_STRING, n);
        const std::string& value = store.at(n).text;
        *++text_top = TextRange{value.data(), value.size(), false};
        ARG_NEXT(1);
    }
    ARG_OP(Choose):
        if (!TEXTS) __builtin_unreachable();
        text_top -= 2;
        *text_top = choose(text_top);
        t.kind = VAR_LITERAL;
        ARG_NEXT(1);
    ARG_OP(Append):
        if (!TEXTS) __builtin_unreachable();
        append(*text_top--);
        ARG_NEXT(1);
    ARG_OP(AppendText):
        if (!TEXTS) __builtin_unreachable();
        t.kind = ARG_IN->arg;
        appendBytes(script + ARG_IN->value, ARG_IN->aux);
        ARG_NEXT(1);
    ARG_OP(UnknownAlias):
        ARG_PLAIN_OR(unknownAlias(*ARG_IN));
        __builtin_unreachable();
    ARG_OP(Fail):
        ARG_PLAIN_OR(failure.error(FAILURE_MESSAGES[ARG_IN->value]));
#if !ARG_THREADED
    default:
        __builtin_unreachable();
#endif
    }
finished:
    if (!PLAIN && shape->literal_at_end) t.kind = VAR_NUMBER | VAR_LITERAL;  // PLAIN: its caller sets it
    if constexpr (TEXTS) {
        if (text && text_top >= texts) *text = *text_top;
    }
    const int32_t value = depth > 0 ? stack[1] : top;
    if (PLAIN) return static_cast<uint32_t>(value);  // never negative: GAVE_UP is
    return value;
}

#undef ARG_IN
#undef ARG_VARIABLE
#undef ARG_WIDE_INDEXES
#undef ARG_FIND_ELEMENT
#undef ARG_PLAIN_OR
#undef ARG_OP
#undef ARG_NEXT
#undef ARG_THREADED

template int64_t ArgumentEvaluator::runCode<true, false>(const ArgInstr*, size_t);
template int64_t ArgumentEvaluator::runCode<false, true>(const ArgInstr*, size_t);
template int64_t ArgumentEvaluator::runCode<false, false>(const ArgInstr*, size_t);
