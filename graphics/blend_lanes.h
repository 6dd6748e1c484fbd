// The spread-form blend eight pixels at a time in 16-bit lanes. The spread
// form never carries between components (each stays within its own range for
// f in 0..32), so it equals d + floor((s - d) x f / 32) per component, which
// is what these lanes compute.
#pragma once

#include <cstdint>

typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef int16_t I16x8 __attribute__((vector_size(16)));

inline U16x8 blend8(U16x8 d, U16x8 s, I16x8 f) {
    I16x8 dr = I16x8(d >> 11), sr = I16x8(s >> 11);
    I16x8 dg = I16x8((d >> 5) & 63), sg = I16x8((s >> 5) & 63);
    I16x8 db = I16x8(d & 31), sb = I16x8(s & 31);
    I16x8 r = dr + (((sr - dr) * f) >> 5);
    I16x8 g = dg + (((sg - dg) * f) >> 5);
    I16x8 b = db + (((sb - db) * f) >> 5);
    return U16x8(r << 11) | U16x8(g << 5) | U16x8(b);
}
