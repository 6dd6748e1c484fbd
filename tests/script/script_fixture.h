// Shared helpers of the script source tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "script/script_source.h"

namespace script_test {

// A source loaded from one Plain part of bytes, read position at the start.
inline void loadText(ScriptSource& source, const std::string& text) {
    source.loadScriptFromParts({{reinterpret_cast<const uint8_t*>(text.data()), text.size()}}, ScriptForm::Plain);
}

// A regular expression that matches text literally (for death-test messages).
inline std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

inline std::string scriptErrorText(const std::string& message, const std::string& token) {
    return literal(" **** Script error, " + message + " [" + token + "] ***\n");
}

}  // namespace script_test
