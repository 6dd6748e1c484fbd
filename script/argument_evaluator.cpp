#include "script/argument_evaluator.h"

#include <cstdio>
#include <cstring>

#include "script/char_class.h"
#include "script/script_messages.h"

namespace m = script_messages;

namespace {

constexpr size_t MAX_JOINED_STR = 2046;
constexpr int SMALL_STACK = 24;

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
    t.number = n;
    t.index_count = 0;
}

// The array number and count indexes at stack[0 .. count] into the target.
inline void setArrayTarget(VariableRef& t, const int32_t* stack, int count, int kind) {
    t.kind = kind;
    t.number = stack[0];
    t.index_count = count;
    std::memset(t.indexes, 0, sizeof t.indexes);
    for (int k = 0; k < count; ++k) t.indexes[k] = stack[1 + k];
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

int32_t ArgumentEvaluator::run(const ArgInstr* code, size_t count, const CompiledArgument& shape, TextRange* text) {
    return runCode<true>(code, count, shape, text);
}

int32_t ArgumentEvaluator::runNumbers(const ArgInstr* code, size_t count, const CompiledArgument& shape) {
    if (shape.texts != 0) return runCode<true>(code, count, shape, nullptr);
    return runCode<false>(code, count, shape, nullptr);
}

// TEXTS false: code that uses no text (shape.texts 0), run without setting up the text stack.
template <bool TEXTS>
int32_t ArgumentEvaluator::runCode(const ArgInstr* code, size_t count, const CompiledArgument& shape, TextRange* text) {
    int32_t small_numbers[SMALL_STACK];
    TextRange small_texts[TEXTS ? SMALL_STACK : 1];
    int32_t* const stack = shape.numbers > SMALL_STACK ? deepNumbers(shape.numbers) : small_numbers;
    TextRange* const texts = !TEXTS ? small_texts : shape.texts > SMALL_STACK ? deepTexts(shape.texts) : small_texts;
    if (TEXTS && !chosen.empty()) chosen.clear();  // the choices of an earlier run are on no stack now
    int32_t* top = stack - 1;      // the number on top
    TextRange* text_top = texts - 1;
    VariableRef& t = current_target;
    for (const ArgInstr* in = code, *const end = code + count; in != end; ++in) {
        switch (in->op) {
        case ArgOp::Const:
            t.kind = VAR_NUMBER | VAR_LITERAL;
            *++top = in->value;
            break;
        case ArgOp::Var:
            setVariableTarget(t, VAR_NUMBER, in->value);
            *++top = vars.at(in->value).number;
            break;
        case ArgOp::LoadVar:
            setVariableTarget(t, VAR_NUMBER, *top);
            *top = vars.at(*top).number;
            break;
        case ArgOp::Nothing:
            t.kind = VAR_NONE;
            *++top = 0;
            break;
        case ArgOp::Element:
            top -= in->arg;
            setArrayTarget(t, top, in->arg, VAR_ARRAY_ELEM);
            *top = *vars.element(t, 0);
            break;
        case ArgOp::ElementAt: {
            const int indexes = in->arg;
            t.kind = VAR_ARRAY_ELEM;
            t.number = in->value;
            t.index_count = indexes;
            std::memset(t.indexes, 0, sizeof t.indexes);
            for (int k = 0; k < indexes; ++k) {
                const int32_t index = in[1 + k].value;
                t.indexes[k] = (in->aux >> k) & 1u ? vars.at(index).number : index;
            }
            const int32_t element = *vars.element(t, 0);
            const int op = in->aux >> 8;
            if (op) *top = applyArgOperator(op, *top, element);
            else *++top = element;
            in += indexes;
            break;
        }
        case ArgOp::Index:  // read by its ElementAt
            break;
        case ArgOp::Apply:
            top[-1] = applyArgOperator(in->arg, top[-1], top[0]);
            --top;
            break;
        case ArgOp::ApplyConst:
            t.kind = VAR_NUMBER | VAR_LITERAL;
            *top = applyArgOperator(in->arg, *top, in->value);
            break;
        case ArgOp::ApplyVar:
            setVariableTarget(t, VAR_NUMBER, in->value);
            *top = applyArgOperator(in->arg, *top, vars.at(in->value).number);
            break;
        case ArgOp::Negate:
            *top = static_cast<int32_t>(0u - static_cast<uint32_t>(*top));
            break;
        case ArgOp::TargetConst:
            setVariableTarget(t, in->aux, in->value);
            break;
        case ArgOp::Target:
            setVariableTarget(t, in->aux, *top--);
            break;
        case ArgOp::ArrayTarget:
            top -= in->arg + 1;
            setArrayTarget(t, top + 1, in->arg, VAR_ARRAY_ELEM | in->aux);
            break;
        case ArgOp::Text:
            if (!TEXTS) __builtin_unreachable();
            t.kind = in->arg;
            *++text_top = TextRange{script + in->value, in->aux, false};
            break;
        case ArgOp::Label:
            if (!TEXTS) __builtin_unreachable();
            t.kind = VAR_LITERAL;
            *++text_top = TextRange{script + in->value, in->aux, true};
            break;
        case ArgOp::Alias: {
            if (!TEXTS) __builtin_unreachable();
            const std::string& alias = vars.textAliases()[static_cast<size_t>(in->value)].text;
            t.kind = VAR_LITERAL;
            *++text_top = TextRange{alias.data(), alias.size(), false};
            break;
        }
        case ArgOp::Empty:
            if (!TEXTS) __builtin_unreachable();
            t.kind = VAR_NONE;
            *++text_top = TextRange{"", 0, false};
            break;
        case ArgOp::StrVar: {
            if (!TEXTS) __builtin_unreachable();
            const int32_t n = *top--;
            setVariableTarget(t, VAR_STRING, n);
            const std::string& value = vars.at(n).text;
            *++text_top = TextRange{value.data(), value.size(), false};
            break;
        }
        case ArgOp::Choose: {
            if (!TEXTS) __builtin_unreachable();
            text_top -= 2;
            const std::string file = copyOf(*text_top);
            const bool loaded = file_log_query && file_log_query(file.c_str());
            const TextRange& pick = text_top[loaded ? 1 : 2];
            if (pick.size() > MAX_JOINED_STR) failure.error(m::STR_TOO_LONG);
            chosen.push_back(copyOf(pick));
            t.kind = VAR_LITERAL;
            *text_top = TextRange{chosen.back().data(), chosen.back().size(), false};
            break;
        }
        case ArgOp::Append:
            if (!TEXTS) __builtin_unreachable();
            append(*text_top--);
            break;
        case ArgOp::AppendText:
            if (!TEXTS) __builtin_unreachable();
            t.kind = in->arg;
            appendBytes(script + in->value, in->aux);
            break;
        case ArgOp::UnknownAlias: {
            char name[512];
            const size_t length = in->aux < sizeof name ? in->aux : sizeof name - 1;
            for (size_t k = 0; k < length; ++k) name[k] = script_chars::lowerAscii(script[in->value + static_cast<int32_t>(k)]);
            name[length] = '\0';
            std::printf(m::STR_ALIAS_UNKNOWN_FORMAT, name);
            failure.exit();
        }
        case ArgOp::Fail:
            failure.error(FAILURE_MESSAGES[in->value]);
        default:
            __builtin_unreachable();
        }
    }
    if (shape.literal_at_end) t.kind = VAR_NUMBER | VAR_LITERAL;
    if (TEXTS && text && text_top >= texts) *text = *text_top;
    return top >= stack ? stack[0] : 0;
}
