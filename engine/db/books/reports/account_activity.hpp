// The lines of one account over a period, a page at a time, with the balance
// brought forward, the period's totals and a running balance on each line;
// narrowed by contact and dimensions, and split into dimension columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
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

constexpr auto record_fields(core::RecordTag<AccountActivityInput>) {
  using R = AccountActivityInput;
  return core::fields(core::member<&R::account_id, core::as_identifier>("accountId"),
                      core::member<&R::contact_id, core::as_identifier>("contactId"),
                      core::member<&R::from, core::as_date>("from"),
                      core::member<&R::to, core::as_date>("to"),
                      core::member<&R::limit, core::as_int<std::uint32_t>>("limit"),
                      core::member<&R::offset, core::as_int<std::uint32_t>>("offset"));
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
