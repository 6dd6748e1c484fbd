// Damaged persistent files: the log reader, the environment file and the
// global-variable file on arbitrary bytes. The first byte picks the reader:
// 0 a log, 1 the environment file, 2 the global variables. The seeds in
// fuzz/corpus/persistent_files are files a game run wrote ("NScrllog.dat",
// "NScrflog.dat", "envdata", "gloval.sav") and variants of them, each behind
// its selector byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/global_files.h"
#include "script/script_logs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            NameLog log(LABEL_LOG_FILE);
            parseNameLog(log, bytes);
            NameLog back(LABEL_LOG_FILE);
            parseNameLog(back, serializeNameLog(log));
            // Names holding the quote's key-image cannot round-trip; all others must.
            bool quote_free = true;
            for (const std::string& e : log.entries())
                if (e.find(static_cast<char>('"' ^ LOG_NAME_KEY)) != std::string::npos) quote_free = false;
            if (quote_free && back.entries() != log.entries()) __builtin_trap();
            break;
        }
        case 1: {
            SaveBuffer buffer;
            buffer.load(bytes);
            EnvironmentData env;
            readEnvironment(buffer, env);
            if (env.speed_index < 0 || env.speed_index > 2) __builtin_trap();
            if (env.music_level < 0 || env.music_level > 100) __builtin_trap();
            break;
        }
        default: {
            SaveBuffer buffer;
            buffer.load(bytes);
            readGlobalValues(buffer, globalValueCount(200));
            break;
        }
    }
    return 0;
}
