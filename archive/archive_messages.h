// Texts the archive readers print. Games' logs and users' scripts that grep them
// rely on these exact bytes.
#pragma once

namespace archive_messages {

constexpr const char* SAR_INDEX_OUT_OF_RANGE = "SarReader::getFileByIndex  Index %d is out of range\n";
constexpr const char* NSA_INDEX_OUT_OF_RANGE = "NsaReader::getFileByIndex  Index %d is out of range\n";
constexpr const char* CANT_OPEN_FILE = "can't open file %s\n";
constexpr const char* NBZ_WITH_KEY_TABLE = "may not decode NBZ with key_table enabled.\n";

// File names of the NSA family.
constexpr const char* SAR_ARCHIVE_NAME = "arc.sar";
constexpr const char* NSA_MAIN_STEM = "arc";
constexpr const char* NSA_EXTRA_STEM = "arc%d";
constexpr const char* NSA_NAME_FORMAT = "%s%s.%s";
constexpr const char* NSA_PLAIN_EXTENSION = "nsa";
constexpr const char* NSA_KEYED_EXTENSION = "___";

}  // namespace archive_messages
