// The stored forms of a script file, written: the inverse of what loading
// undoes (tools that make test games, benchmarks).
#pragma once

#include <cstdint>
#include <string>

#include "script/script_types.h"

// Scrambles plain script bytes into the given form. key_table is the table the
// KeyTable form is read with (it must map distinct bytes to distinct bytes);
// it is not used by the other forms.
std::string scrambleScript(const std::string& plain, ScriptForm form, const uint8_t* key_table = nullptr);

// The file name each single-file form is stored under ("0.txt" for Plain).
const char* scriptFileName(ScriptForm form);
