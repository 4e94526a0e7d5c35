// g++ 12, optimising at -O3, reports an overlapping copy (-Wrestrict) inside
// std::string's inlined insert when a literal is put before a temporary string
// ("?" + std::to_string(n)): a known false positive of that compiler, which
// cannot rule out a length the string never has. These two switch that one
// warning off around such a statement, for g++ only; every other statement and
// every other compiler keep it, and warnings stay errors.
#pragma once

//
// The same compiler at -O2 and above also reports a copy past the end of a
// string's inline buffer (-Warray-bounds) when a long string it cannot size is
// moved into a result (-Warray-bounds, -Wstringop-overread); the second pair,
// put around the whole function, is for that.

#if defined(__GNUC__) && !defined(__clang__)
#define TAVORO_GCC_FALSE_RESTRICT_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define TAVORO_GCC_FALSE_RESTRICT_END _Pragma("GCC diagnostic pop")
#define TAVORO_GCC_FALSE_BOUNDS_BEGIN                                                 \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Warray-bounds\"") \
      _Pragma("GCC diagnostic ignored \"-Wstringop-overread\"")
#define TAVORO_GCC_FALSE_BOUNDS_END _Pragma("GCC diagnostic pop")
#else
#define TAVORO_GCC_FALSE_RESTRICT_BEGIN
#define TAVORO_GCC_FALSE_RESTRICT_END
#define TAVORO_GCC_FALSE_BOUNDS_BEGIN
#define TAVORO_GCC_FALSE_BOUNDS_END
#endif
