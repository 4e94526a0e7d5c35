// The assistant's list read (books_find, the method aiFind): one of the
// catalogue's record lists through its fixed projection, with the list query's
// filters, a period, search text, the acting person's own records, a sort and a
// cursor that goes on after the last row of the page before (`find_page`).
// Every row is reshaped by the assistant's read projection before it leaves;
// the read writes nothing of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/read_period.hpp"
#include "db/ai/read_projection.hpp"
#include "db/ai/read_queries.hpp"
#include "db/base/books_context.hpp"
#include "db/base/record_members.hpp"

namespace tavoro::db {

// What the read needs of the domains above the assistant's; the entry hands
// them in.
struct AiFindCalls {
  // The module switch (and every module it requires) must be on.
  std::function<core::Status(BooksContext&, std::string_view module)> module_on;
  std::function<core::Result<ResolvedReadPeriod>(BooksContext&, const ReadPeriod&)> resolve_period;
  std::function<core::Result<ReadScope>(BooksContext&, const ResolvedReadPeriod&, const ListQuery&,
                                        std::uint64_t returned, std::uint64_t total,
                                        std::string_view visibility, std::string_view definition)>
      describe_scope;
  // Sets `categoryId`, `has_match` and `needs_model` on every statement line row.
  std::function<core::Status(BooksContext&, core::Json& rows)> statement_suggestions;
  // How the rows' amounts are written for the assistant: the company's currency.
  AiMoneyStyle money_style;
  // The record kinds whose members their domains declare.
  std::span<const RecordMembers> record_members;
};

// The reply {result_id, entity, deterministic_first, scope, rows, totals,
// next_cursor}. With a record id the list is narrowed to that one record (the
// resolver's and aiGet's single-row read).
core::Result<core::Json> books_find(BooksContext& books, const AiFindCalls& calls,
                                    const FindQuery& query,
                                    std::optional<std::string_view> record_id = std::nullopt);

// books_find over an entity with a filter only: no period, fields or record.
core::Result<core::Json> find_entity_rows(BooksContext& books, const AiFindCalls& calls,
                                          std::string_view entity, const ListQuery& filter);

}  // namespace tavoro::db
