// UNFINISHED: placeholder bodies so the interface links while the script source
// is being written. Every function here is replaced by its real implementation.
#include <cstdlib>

#include "script/color.h"
#include "script/key_table.h"
#include "script/script_source.h"

// Answers the script source interface with fixed, neutral values: readers give empty text or 0,
// and lookups give the first entry. Real work is done by the constructor, the hook setters, the
// fatal exit, the key table copy and setPosition. The constructor must lay down the first label
// entry, the fixed slots and the terminated buffers, because the other bodies hand out references
// and pointers to them. Both error reporters end in fatalExit, so a diverted exit hears of them.
ScriptSource::ScriptSource() : fixed_slots(FIXED_SLOTS) {
    // Null fills the table with the identity and leaves key_table_present false.
    installKeyTable(nullptr);
    // Zero bytes, so a read at offset 0 meets a terminator at once.
    script_text.assign(8, '\0');
    // lookupLabel and nextLabel return a reference to labels[0], which has to exist before either
    // is called.
    labels.resize(1);
    // readToken, readName, readStr, copyToken and parseStr return these buffers as they stand, so
    // each must already be a terminated empty string.
    token_buffer[0] = token_copy[0] = held_text[0] = operand_buffer[0] = '\0';
}
void ScriptSource::setFatalExit(FatalExit f) { fatal_exit = std::move(f); }
void ScriptSource::setErrorPosition(ErrorPosition p) { error_position = std::move(p); }
void ScriptSource::setLabelLogHook(LabelLogHook h) { label_log_hook = std::move(h); }
void ScriptSource::setFileLogQuery(FileLogQuery q) { file_log_query = std::move(q); }
// The hook may leave by throwing; if it is empty or returns, the exit ends the process, so control
// never comes back to the caller.
void ScriptSource::fatalExit() { if (fatal_exit) fatal_exit(); std::exit(-1); }
void ScriptSource::scriptError(const char*) { fatalExit(); }                 // unfinished
void ScriptSource::parseError(const char*, const char*) { fatalExit(); }     // unfinished
// The status the header gives for a missing script, so callers take their failure path.
int ScriptSource::loadScript(const std::string&) { return -1; }              // unfinished
void ScriptSource::readScriptSub(FILE*, ScriptForm) {}                       // unfinished
void ScriptSource::loadScriptFromParts(const std::vector<std::pair<const uint8_t*, size_t>>&, ScriptForm) {}  // unfinished
void ScriptSource::indexLabels() {}                                          // unfinished
void ScriptSource::installKeyTable(const uint8_t* table) {
    // Copies all 256 entries, so the caller's table is not needed afterwards. With null, entry 65
    // becomes 65 and each byte maps to itself.
    for (int i = 0; i < 256; ++i) key_table[i] = table ? table[i] : static_cast<uint8_t>(i);
    // The identity table counts as no table: it is filled in, yet reported as not present.
    key_table_present = table != nullptr;
}
// Index 0 is the entry made by the constructor, so it can be used with labels directly.
int ScriptSource::findLabel(const char*) { return 0; }                       // unfinished
const LabelEntry& ScriptSource::lookupLabel(const char*) { return labels[0]; }  // unfinished
const LabelEntry& ScriptSource::nextLabel(const char*) { return labels[0]; }    // unfinished
int ScriptSource::labelIndexContaining(ScriptPosition) const { return 0; }   // unfinished
int ScriptSource::lineInLabel(ScriptPosition) const { return 0; }            // unfinished
ScriptPosition ScriptSource::addressOfLine(int) const { return 0; }          // unfinished
const char* ScriptSource::readToken() { return token_buffer; }               // unfinished
const char* ScriptSource::readName() { return token_buffer; }                // unfinished
bool ScriptSource::tokenStartsWith(const char*) const { return false; }      // unfinished
// The answer is false without moving read_position, so the caller goes on from the same place.
bool ScriptSource::nextWordIs(const char*) { return false; }                 // unfinished
void ScriptSource::skipCommandRest() {}                                      // unfinished
void ScriptSource::skipLines(int) {}                                         // unfinished
// Both move together, so no token start from the old place is left behind.
void ScriptSource::setPosition(ScriptPosition pos) { token_start = read_position = pos; }
void ScriptSource::pushPosition(ScriptPosition) {}                           // unfinished
void ScriptSource::popPosition() {}                                          // unfinished
const char* ScriptSource::copyToken() { return token_copy; }                 // unfinished
void ScriptSource::holdText(int) {}                                          // unfinished
int ScriptSource::restoreText() { return 0; }                                // unfinished
void ScriptSource::addStringBuffer(char) {}                                  // unfinished
void ScriptSource::appendPageWait(char) {}                                   // unfinished
void ScriptSource::eraseTokenPrefix(int) {}                                  // unfinished
void ScriptSource::setTokenBuffer(const char*) {}                            // unfinished
void ScriptSource::setClickstr(const char*) {}                               // unfinished
// 0 is the header's answer for no wait at this character.
int ScriptSource::clickstrMatch(const char*, bool) const { return 0; }       // unfinished
// Every number gives the same slot, so a value written through one reference shows through the
// others.
VariableSlot& ScriptSource::variableAt(int32_t) { return fixed_slots[0]; }   // unfinished
// Leaves read_position and the current target as they were.
int32_t ScriptSource::readNumber() { return 0; }                             // unfinished
const char* ScriptSource::readStr() { return token_buffer; }                 // unfinished
void ScriptSource::readVariableRef() {}                                      // unfinished
void ScriptSource::setInt(const VariableRef&, int32_t, int) {}               // unfinished
void ScriptSource::storeNumber(int32_t, int32_t) {}                          // unfinished
int32_t ScriptSource::targetValue(const VariableRef&) { return 0; }          // unfinished
int32_t ScriptSource::parseOperand() { return 0; }                           // unfinished
int32_t ScriptSource::parseExpression() { return 0; }                        // unfinished
int32_t ScriptSource::parseArray(VariableRef*) { return 0; }                 // unfinished
const char* ScriptSource::parseStr() { return operand_buffer; }              // unfinished
void ScriptSource::readArrayDeclaration() {}                                 // unfinished
void ScriptSource::declareArray(int32_t, const int32_t*, int) {}             // unfinished
void ScriptSource::addNumberAlias(const char*, int32_t) {}                   // unfinished
void ScriptSource::addTextAlias(const char*, const char*) {}                 // unfinished
void ScriptSource::setIntLimit(int32_t, int32_t, int32_t) {}                 // unfinished
void ScriptSource::resetAll() {}                                             // unfinished
void ScriptSource::resetGameVariables() {}                                   // unfinished
// Terminates out before returning, so it needs room for at least one byte and reads as an empty
// string.
int formatWideDigits(int32_t, int, bool, char* out) { out[0] = 0; return 0; }  // unfinished
KeyTableScanner::KeyTableScanner() {}                                        // unfinished
bool KeyTableScanner::push(uint8_t) { return false; }                        // unfinished
// The table argument is not written, so its contents mean something just when the status says so.
KeyTableStatus scanKeyTableFile(const std::string&, uint8_t*) { return KeyTableStatus::CannotOpen; }  // unfinished
// As with the key table scan, the output bytes keep what the caller had in them.
ColorStatus parseColor(const char*, uint8_t*) { return ColorStatus::NoHash; }  // unfinished
