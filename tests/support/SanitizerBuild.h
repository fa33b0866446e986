#pragma once

// Whether this file is compiled with a sanitizer: gcc says so with __SANITIZE_*__ macros,
// clang (before 15) only through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_MEMORY__)
 #define TAVI_SANITIZED_BUILD 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define TAVI_SANITIZED_BUILD 1
 #endif
#endif
#ifndef TAVI_SANITIZED_BUILD
 #define TAVI_SANITIZED_BUILD 0
#endif

// clang links ThreadSanitizer's operator new and delete statically: they cannot be replaced.
#if defined(__clang__) && defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define TAVI_FIXED_OPERATOR_NEW 1
 #endif
#endif
#ifndef TAVI_FIXED_OPERATOR_NEW
 #define TAVI_FIXED_OPERATOR_NEW 0
#endif
