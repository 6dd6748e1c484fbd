// Save bodies put together by hand, byte by byte and independent of the
// engine's save buffer: what the save tests compare the engine's bytes with.
#pragma once

#include <cstdint>
#include <string>

namespace {

struct Bytes {
    std::string s;
    Bytes& i(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; k++) s += static_cast<char>((u >> (8 * k)) & 0xFF);
        return *this;
    }
    Bytes& c(int v) {
        s += static_cast<char>(v);
        return *this;
    }
    Bytes& t(const std::string& text) {
        s += text;
        s += '\0';
        return *this;
    }
    Bytes& raw(const std::string& bytes) {
        s += bytes;
        return *this;
    }
};

}  // namespace
