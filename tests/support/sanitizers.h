// PISAREL_ASAN is defined when the tests are built with AddressSanitizer, under which some
// checks (the heap's own figures, limits on the address space) say nothing.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PISAREL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PISAREL_ASAN 1
#endif
