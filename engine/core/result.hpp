// Short call sites over Result: TAVORO_TRY(expr) yields the value of a successful
// Result (or nothing for a Status) and returns the error from the enclosing
// function otherwise. Uses statement expressions, which both g++ and clang accept.
#pragma once

#include <expected>
#include <utility>

#define TAVORO_TRY(expr)                                                                  \
  ({                                                                                      \
    auto&& tavoro_try_result = (expr);                                                    \
    if (!tavoro_try_result) return std::unexpected(std::move(tavoro_try_result).error()); \
    *std::move(tavoro_try_result);                                                        \
  })
