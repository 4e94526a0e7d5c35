// Short call sites over Result: TAVORO_TRY(expr) yields the value of a successful
// Result (or nothing for a Status) and returns the error from the enclosing
// function otherwise. Uses statement expressions, which both g++ and clang accept;
// each use names its temporary uniquely, so uses may nest.
#pragma once

#include <expected>
#include <utility>

#define TAVORO_TRY_CONCAT_(a, b) a##b
#define TAVORO_TRY_NAME_(n) TAVORO_TRY_CONCAT_(tavoro_try_result_, n)
#define TAVORO_TRY_WITH_(expr, name)                            \
  ({                                                            \
    auto&& name = (expr);                                       \
    if (!name) return std::unexpected(std::move(name).error()); \
    *std::move(name);                                           \
  })
#define TAVORO_TRY(expr) TAVORO_TRY_WITH_(expr, TAVORO_TRY_NAME_(__COUNTER__))
