// The name logs live with their files in script/script_logs.h.
#pragma once

#include "script/script_logs.h"
