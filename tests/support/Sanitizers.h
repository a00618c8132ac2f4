#pragma once

// VARDEL_UNDER_ASAN is 1 in a build with AddressSanitizer (g++ or clang), else 0: heap counts
// mean nothing there, as the sanitizer holds freed blocks back and keeps its own books.
#if defined(__SANITIZE_ADDRESS__)
#define VARDEL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARDEL_UNDER_ASAN 1
#endif
#endif
#ifndef VARDEL_UNDER_ASAN
#define VARDEL_UNDER_ASAN 0
#endif
