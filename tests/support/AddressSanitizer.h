#pragma once

// CARTOLUX_WITH_ADDRESS_SANITIZER is defined in a build with AddressSanitizer,
// whatever the compiler: its handlers and its shadow memory change how a
// process meets faults and limits.

#if defined(__SANITIZE_ADDRESS__)
#define CARTOLUX_WITH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CARTOLUX_WITH_ADDRESS_SANITIZER 1
#endif
#endif
