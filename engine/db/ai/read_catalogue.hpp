// The assistant's read catalogue: the reads it may make (record lists and
// records, metrics, reports, checks, explanations and resolvers), each with the
// engine method that serves it, the grant it needs and its module, and the gate
// every assistant read passes.
#pragma once

#include <array>
#include <cstdint>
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
  std::string_view doc;         // shown to the assistant; empty for resolvers
};

// Whether reading an entity lets content from outside the book into the
// conversation: always (statement lines, attachments, KRA evidence), when a
// record's author may be someone else, or never.
enum class AiTaints : std::uint8_t { Never, Always, ByAuthor };
inline constexpr std::array<std::string_view, 3> kAiTaintsWords{"never", "always", "by_author"};

// An entity row and the record kind its rows are projected under.
struct AiEntityRow {
  AiReadRow read;
  std::string_view kind;
  AiTaints taints = AiTaints::ByAuthor;
};

// Every check's findings are for review.
inline constexpr std::string_view kAiCheckSeverity = "review";

// A check row; `read.doc` is the summary its findings carry.
struct AiCheckRow {
  AiReadRow read;
  std::string_view severity;
};

// A resolver row: `read.key` is the record kind, `entity` the list it searches.
struct AiResolverRow {
  AiReadRow read;
  std::string_view entity;
};

constexpr const AiReadRow& read_of(const AiReadRow& row) {
  return row;
}
constexpr const AiReadRow& read_of(const AiEntityRow& row) {
  return row.read;
}
constexpr const AiReadRow& read_of(const AiCheckRow& row) {
  return row.read;
}
constexpr const AiReadRow& read_of(const AiResolverRow& row) {
  return row.read;
}

std::span<const AiEntityRow> ai_entities();
std::span<const AiReadRow> ai_metrics();
std::span<const AiReadRow> ai_reports();
std::span<const AiCheckRow> ai_checks();
std::span<const AiReadRow> ai_explains();
std::span<const AiResolverRow> ai_resolvers();

// The first row whose key (an entity's id, a resolver's kind) is `key`.
template <class Row>
const Row* find_ai_row(std::span<const Row> rows, std::string_view key) {
  for (const Row& row : rows) {
    if (read_of(row).key == key) return &row;
  }
  return nullptr;
}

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
