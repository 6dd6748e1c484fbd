/*
 * Scrambles plain script bytes one for one into a stored form, and names the file the loader opens
 * for that form.
 */
#include "script/script_form.h"

#include "script/script_messages.h"

namespace {
// Must equal the loader's key, or rotating files read back wrong.
constexpr uint8_t ROTATING_KEY[5] = {0x3A, 0x61, 0xC2, 0x1F, 0x9E};
}

std::string scrambleScript(const std::string& plain, ScriptForm form, const uint8_t* key_table) {
    uint8_t inverse[256] = {};
    if (form == ScriptForm::KeyTable && key_table)
        for (int v = 0; v < 256; ++v) inverse[key_table[v]] = static_cast<uint8_t>(v);
    std::string out = plain;
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t b = static_cast<uint8_t>(out[i]);
        switch (form) {
        case ScriptForm::Plain: break;
        case ScriptForm::ByteXor: b ^= SCRIPT_BYTE_KEY; break;
        // The phase starts at the string's first byte, so pass a whole file: byte 7 takes key byte
        // 2, 0xC2.
        case ScriptForm::RotatingXor: b ^= ROTATING_KEY[i % 5]; break;
        // Loading looks up the table, then XORs; here the XOR is undone first.
        case ScriptForm::KeyTable: b = inverse[b ^ SCRIPT_BYTE_KEY]; break;
        }
        out[i] = static_cast<char>(b);
    }
    return out;
}

const char* scriptFileName(ScriptForm form) {
    switch (form) {
    case ScriptForm::Plain: return "0.txt";
    case ScriptForm::ByteXor: return script_messages::BYTE_XOR_FILE;
    case ScriptForm::RotatingXor: return script_messages::ROTATING_XOR_FILE;
    case ScriptForm::KeyTable: return script_messages::KEY_TABLE_FILE;
    }
    // Reached only by a value outside the four forms.
    return "";
}
