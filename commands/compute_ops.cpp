/*
 * Computes wrapped 32-bit integers, number prefixes, text pieces, trigonometric values, scaled
 * random values and loop tests, keeping no state between calls. Where a sum, product or negation
 * may overflow it is formed in uint32_t, whose wrap-around is defined, and then cast back to
 * int32_t. Texts are measured in bytes, and a caller walks through one by passing a field's next
 * as the following position.
 */
#include "commands/compute_ops.h"

#include <cmath>
#include <cstring>

int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

int32_t wrapDiv(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return wrapSub(0, a);  // INT32_MIN / -1 wraps instead of trapping
    return a / b;
}

int32_t wrapMod(int32_t a, int32_t b) {
    // INT32_MIN % -1 overflows in C++ although a remainder by -1 is 0, so that divisor is answered
    // before the operator runs.
    if (b == 0 || b == -1) return 0;
    return a % b;
}

int32_t decimalPrefix(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    uint32_t value = 0;
    while (*text >= '0' && *text <= '9') value = value * 10 + static_cast<uint32_t>(*text++ - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

int compareBytes(const char* a, const char* b) {
    int c = strcmp(a, b);
    return c > 0 ? 1 : c < 0 ? -1 : 0;
}

bool substringRange(size_t text_length, int32_t start, int32_t count, ByteRange* range) {
    size_t from = static_cast<uint32_t>(start);
    if (from >= text_length || count < 0) return false;
    range->begin = from;
    range->length = text_length - from;
    if (static_cast<size_t>(count) < range->length) range->length = static_cast<size_t>(count);
    return true;
}

Field nextField(const char* text, size_t length, size_t position, char delimiter) {
    Field field;
    field.begin = position;
    size_t i = position;
    while (i < length && text[i] != delimiter) {
        // The test on i + 1 keeps a lead byte that ends the text from stepping past length.
        i += (isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < length) ? 2 : 1;
    }
    field.end = i;
    field.next = i < length ? i + 1 : length;
    return field;
}

int32_t trigThousandths(Trig function, int32_t degrees) {
    double radians = degrees * M_PI / 180.0;
    double value = function == Trig::Sin ? sin(radians) : function == Trig::Cos ? cos(radians) : tan(radians);
    value *= 1000.0;
    // Outside the 32-bit range (tan near 90 degrees) the conversion would be undefined.
    if (!(value > -2147483648.0)) return INT32_MIN;
    if (!(value < 2147483648.0)) return INT32_MAX;
    return static_cast<int32_t>(value);
}

int32_t scaleRandom(int32_t n, int r) {
    return static_cast<int32_t>(static_cast<double>(n) * r / 32768.0);
}

// With lo 1, hi 6 and r 16384 the span is 6 and the offset 3, which gives 4.
int32_t scaleRandomRange(int32_t lo, int32_t hi, int r) {
    double span = static_cast<double>(hi) - lo + 1.0;
    // Up to 2^32 wide, so the offset is formed in 64 bits and wrapped into the store.
    int64_t offset = static_cast<int64_t>(span * r / 32768.0);
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + static_cast<uint32_t>(offset));
}

bool loopStartsBroken(int32_t start, int32_t limit, int32_t step) {
    if (step > 0) return start > limit;
    if (step < 0) return start < limit;
    return false;
}

