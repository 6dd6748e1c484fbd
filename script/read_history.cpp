#include "script/read_history.h"

#include <algorithm>
#include <cstdio>

#include "platform/platform.h"

std::vector<uint8_t> loadReadMarks(const std::string& resource_root, size_t script_length) {
    std::vector<uint8_t> marks(readMarksLength(script_length), 0);
    std::string bytes;
    PlatformRead result = platformReadFile((resource_root + READ_HISTORY_FILE).c_str(),
                                           readHistoryFileLength(script_length), &bytes,
                                           PlatformOversize::KeepPrefix);
    if (result == PlatformRead::Ok)
        std::copy(bytes.begin(), bytes.end(), marks.begin());  // a short file leaves the rest clear
    else if (result == PlatformRead::ReadError)
        fprintf(stderr, READ_HISTORY_READ_FAILED_MESSAGE, platformReadProblem(result));
    return marks;
}

bool writeReadMarks(const std::string& resource_root, const std::vector<uint8_t>& marks,
                    size_t script_length) {
    size_t length = readHistoryFileLength(script_length);
    if (length > marks.size()) length = marks.size();
    return platformWriteFileAtomic((resource_root + READ_HISTORY_FILE).c_str(), marks.data(), length);
}
