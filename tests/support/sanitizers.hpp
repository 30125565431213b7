// Whether the tests run under AddressSanitizer, which reserves address space of its
// own: a test that limits or measures the process's memory skips itself there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define DUBRIX_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUBRIX_TEST_ADDRESS_SANITIZER 1
#endif
#endif
