// The lines of one account over a period, a page at a time, with the balance
// brought forward, the period's totals and a running balance on each line;
// narrowed by contact and dimensions, and split into dimension columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/arg_record.hpp"
#include "db/base/books_context.hpp"
#include "db/books/money/dimension_report.hpp"

namespace tavoro::db {

inline constexpr std::uint32_t kDefaultActivityLines = 100;
inline constexpr std::uint32_t kMaxActivityLines = 1'000;

struct AccountActivityInput {
  std::string account_id;
  std::optional<std::string> contact_id;
  std::optional<std::string> from;
  std::string to;
  std::optional<std::uint32_t> limit;
  std::optional<std::uint32_t> offset;

  bool operator==(const AccountActivityInput&) const = default;
};

constexpr auto record_fields(RecordTag<AccountActivityInput>) {
  using R = AccountActivityInput;
  return fields(member<&R::account_id, as_identifier>("accountId"),
                member<&R::contact_id, as_identifier>("contactId"),
                member<&R::from, as_date>("from"), member<&R::to, as_date>("to"),
                member<&R::limit, as_int<std::uint32_t>>("limit"),
                member<&R::offset, as_int<std::uint32_t>>("offset"));
}

// {total, columns} of {opening, closing, debit, credit, count, rows}. Refused in
// this order: an unknown account ("Account not found"), an archived one ("This
// account is archived"), a limit over 1,000 ("Show at most 1,000 account lines
// at a time"), a start after the end ("The report end must be on or after its
// start").
core::Result<core::Json> account_activity_report(BooksContext& books,
                                                 const AccountActivityInput& input,
                                                 const DimensionReportOptions& options);

}  // namespace tavoro::db
