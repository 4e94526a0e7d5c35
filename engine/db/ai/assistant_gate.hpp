// The assistant's method gate: the methods it may never call, the change
// methods it may run as steps of an approved plan with the grants each needs,
// its grant check, and whether the assistant is switched on for the book.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kAiNotAvailable =
    "This action is not available through the assistant.";
inline constexpr std::string_view kAiRoleCannot =
    "Your role cannot perform this action. Tell the user what permission is needed.";

// Every method whose name begins "import" or "sync", and the exports, settings,
// member, approval and extension methods only a person may call (exact names;
// the registry marks the rows it holds AiCeiling).
bool is_ai_excluded_method(std::string_view method);

// A row of the assistant's method table: a change method it may run as a step of
// an approved plan, with the grants the step needs (all of them, in order). The
// grants differ from the registry's for some rows, so the table stays beside the
// gate; its test ties every name to a registry row.
struct AiMethodGrants {
  std::string_view method;
  std::span<const std::string_view> grants;
};

std::span<const AiMethodGrants> ai_method_table();

// The grants (all required, in order) of a method of the assistant's method
// table; none for any other method.
std::optional<std::span<const std::string_view>> ai_method_permissions(std::string_view method);

// Passes for an empty grant and for the device owner (no actor); otherwise the
// actor must hold the grant, else NO_PERMISSION.
core::Status ai_require_permission(const BooksContext& books, std::string_view grant);

// A forbidden method is AI_CEILING, one outside the method table
// OUT_OF_COVERAGE, else every grant the table lists must be held.
core::Status ai_check_method(const BooksContext& books, std::string_view method);

// Off only when the meta key ai.enabled holds "false".
core::Result<bool> ai_enabled(BooksContext& books);

}  // namespace tavoro::db
