// Whether the tests run under AddressSanitizer, whose shadow memory does not
// fit an address-space limit: the tests that set one are skipped there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_UNDER_ASAN 1
#endif
#endif
