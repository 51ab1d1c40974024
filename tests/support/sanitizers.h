// Whether the tests are built with AddressSanitizer, whose allocator and shadow memory some
// checks cannot run beside: PISAREL_ASAN is then defined.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PISAREL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PISAREL_ASAN 1
#endif
