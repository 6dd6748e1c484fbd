#include "script/read_history.h"

#include <cstdio>

#include "platform/platform.h"

std::vector<uint8_t> loadReadMarks(const std::string& resource_root, size_t script_length) {
    std::vector<uint8_t> marks(readMarksLength(script_length), 0);
    FILE* f = platformOpen((resource_root + READ_HISTORY_FILE).c_str(), "rb");
    if (f) {
        size_t got = fread(marks.data(), 1, readHistoryFileLength(script_length), f);
        (void)got;  // a short file leaves the rest unread
        fclose(f);
    }
    return marks;
}

bool writeReadMarks(const std::string& resource_root, const std::vector<uint8_t>& marks,
                    size_t script_length) {
    size_t length = readHistoryFileLength(script_length);
    if (length > marks.size()) length = marks.size();
    return platformWriteFileAtomic((resource_root + READ_HISTORY_FILE).c_str(), marks.data(), length);
}
