/*
 * Lays global variables and preferences out as a plain run of numbers and texts in a SaveBuffer,
 * reads them back, and moves whole buffers to and from the game directory. The fields carry no
 * names, so a reader must take them in the order its writer put them. Writers run twice, once to
 * size the buffer and once to fill it, and must give the same fields both times.
 */
#include "commands/global_files.h"

#include "platform/platform.h"
#include "script/script_logs.h"

int globalValueCount(int global_border) {
    if (global_border < 0) global_border = 0;
    // A border of 200 gives 4096 - 200 = 3896 values; a negative one counts as 0 and gives 4096.
    return global_border >= GLOBAL_VARIABLE_END ? 0 : GLOBAL_VARIABLE_END - global_border;
}

void writeGlobalValues(SaveBuffer& buffer, const std::vector<GlobalValue>& values) {
    for (const GlobalValue& v : values) {
        buffer.writeInt(v.number);
        buffer.writeString(v.text);
    }
}

std::vector<GlobalValue> readGlobalValues(SaveBuffer& buffer, int count) {
    // A negative count would turn into a huge vector size, so it is taken as none.
    std::vector<GlobalValue> values(count > 0 ? count : 0);
    for (GlobalValue& v : values) {
        v.number = buffer.readInt();
        v.text = buffer.readString();
    }
    return values;
}

void writeEnvironment(SaveBuffer& b, const EnvironmentData& env) {
    b.writeInt(env.fullscreen ? 1 : 0);
    b.writeInt(env.preference_flag_1 ? 1 : 0);
    b.writeInt(env.speed_index);
    b.writeInt(env.one_page ? 1 : 0);
    b.writeString(env.font_name);
    b.writeInt(env.preference_flag_2 ? 1 : 0);
    b.writeString(env.preference_text);
    // Levels are stored as their distance from 100: 70 percent is written as 30, and levelFrom
    // turns it back.
    b.writeInt(100 - env.voice_level);
    b.writeInt(100 - env.effect_level);
    b.writeInt(100 - env.music_level);
    b.writeInt(env.kidokumode ? 1 : 0);
    b.writeInt(0);
    b.writeChar(0);
    b.writeInt(1000);
}

namespace {

int32_t levelFrom(int32_t stored) {
    // Done in 64 bits because 100 minus a very negative stored number does not fit in 32; such a
    // value ends up as 100.
    int64_t level = 100 - static_cast<int64_t>(stored);
    return static_cast<int32_t>(level < 0 ? 0 : level > 100 ? 100 : level);
}

}  // namespace

// Flags change in one direction only, so env must hold the defaults beforehand. In a file that
// ends early the missing fields read as 0, which gives levels of 100 but turns kidokumode off.
void readEnvironment(SaveBuffer& b, EnvironmentData& env) {
    if (b.readInt() == 1) env.fullscreen = true;
    if (b.readInt() == 0) env.preference_flag_1 = false;
    int32_t speed = b.readInt();
    env.speed_index = speed >= 0 && speed <= 2 ? speed : 1;
    if (b.readInt() == 1) env.one_page = true;
    env.font_name = b.readString();
    if (env.font_name.empty()) env.font_name = ENVIRONMENT_DEFAULT_FONT_NAME;
    if (b.readInt() == 0) env.preference_flag_2 = false;
    env.preference_text = b.readString();
    env.voice_level = levelFrom(b.readInt());
    env.effect_level = levelFrom(b.readInt());
    env.music_level = levelFrom(b.readInt());
    if (b.readInt() == 0) env.kidokumode = false;
    // The last three fields are written for the file's sake and not read.
}

void applyMissingEnvironment(EnvironmentData& env) {
    env.font_name = ENVIRONMENT_DEFAULT_FONT_NAME;
    env.voice_level = env.effect_level = env.music_level = 100;
}

bool writeBufferToGameFile(const SaveBuffer& buffer, const std::string& resource_root, const char* name) {
    return platformWriteFileAtomic((resource_root + name).c_str(), buffer.data(), buffer.length());
}

bool loadGameFileIntoBuffer(SaveBuffer& buffer, const std::string& resource_root, const char* name) {
    std::string bytes;
    if (!readGameFile(resource_root, name, &bytes)) return false;
    buffer.load(bytes);
    return true;
}
