/*
 * Holds the version texts; the header's extern declarations give these consts external linkage.
 */
#include "platform/version.h"

const char* const KORVANE_VERSION_DATE = "20100510";
const char* const KORVANE_VERSION_TEXT =
    "Korvane, a visual-novel script interpreter\n"
    "Written by the Korvane developers\n";
