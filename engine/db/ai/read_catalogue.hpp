// The assistant's read catalogue: the reads it may make (record lists and
// records, metrics, reports, checks, explanations and resolvers), each with the
// engine method that serves it, the grant it needs and its module, and the gate
// every assistant read passes.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// One row of a catalogue table; `key` is the row's id (a resolver's record kind).
struct AiReadRow {
  std::string_view key;
  std::string_view method;
  std::string_view permission;  // empty: no grant needed
  std::string_view block;       // empty: no module
};

// An entity row and the record kind its rows are projected under.
struct AiEntityRow {
  AiReadRow read;
  std::string_view kind;
};

std::span<const AiEntityRow> ai_entities();
std::span<const AiReadRow> ai_metrics();
std::span<const AiReadRow> ai_reports();
std::span<const AiReadRow> ai_checks();
std::span<const AiReadRow> ai_explains();
std::span<const AiReadRow> ai_resolvers();

// The grant (possibly empty) the assistant needs to read through the method, or
// none when the method is not an assistant read.
std::optional<std::string_view> find_ai_read(std::string_view method);

// OUT_OF_COVERAGE "This read is not in the assistant catalogue." outside the
// catalogue; otherwise ai_require_permission with the read's grant.
core::Status ai_require_read_permission(const BooksContext& books, std::string_view method);

// Whether the method runs one of the assistant's book checks.
bool is_ai_check_method(std::string_view method);

// The record kind of the first entity the method serves, or none.
std::optional<std::string_view> ai_entity_kind_of_method(std::string_view method);

// Whether the method serves one of the assistant's reports.
bool is_ai_report_method(std::string_view method);

}  // namespace tavoro::db
