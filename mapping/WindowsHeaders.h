#pragma once

// The wrapper for <windows.h> lives in platform/; this name stays for the
// sources that still include it from here.
#include "platform/WindowsHeaders.h"
