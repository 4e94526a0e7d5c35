// The assistant's view of a reply: what the engine hands the remote assistant
// after hiding what it may not see. Names of customers, suppliers and employees
// become the user's aliases unless the user shares names; secrets and bulky
// payloads go; identity, bank and phone numbers are hidden; payroll detail is
// masked from users without the payroll grant; records written by someone else
// are marked `foreign`; amounts become money values with their display text.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/hidden_names.hpp"
#include "core/hidden_text.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/money_text.hpp"
#include "db/base/books_context.hpp"
#include "db/base/record_members.hpp"

namespace tavoro::db {

// How the book writes amounts for the assistant (its company's currency); asked
// only when a reply holds an amount.
using AiMoneyStyle = std::function<core::Result<core::CurrencyStyle>(BooksContext&)>;

inline constexpr std::size_t kMaxProjectionDepth = 24;
inline constexpr std::string_view kHiddenMarker = core::kHiddenMarker;
// The kind of a reply that holds no domain's records (a metric's, a check's,
// an explanation's figures), read only by the keys' words of what it writes
// around records; a report's reply is read under its own kind.
inline constexpr std::string_view kAiReportKind = "report";

// The record kind a report's reply is declared under by the domain that builds
// the report: "report:<method>". Each outermost object of the reply (the
// report itself, or each of the rows it lists) keeps only the members declared
// for it; a report no one declared hands nothing on.
std::string ai_report_kind(std::string_view method);

// The reply projected under its record kind (`contact`, `employee`,
// `stock_move`, `report:trialBalance`, ...). A record of a kind among
// `declared` keeps only the members declared for it, one of any other kind
// keeps none, and a report no one declared hands nothing on. Aliases it creates stay stored even
// when a later step fails; the reply is then dropped and the failure returned.
core::Result<core::Json> ai_project_read(BooksContext& books, const AiMoneyStyle& money_style,
                                         std::span<const RecordMembers> declared,
                                         std::string_view kind, core::Json reply);

// A change's record, preview, receipt or plan as the assistant is shown it:
// every free text in it (the values before and after, labels, titles,
// warnings, the request's own words) with its names and identifiers hidden
// as a read's are, its ids, hashes, statuses and classes as they are.
core::Result<core::Json> ai_project_change(BooksContext& books, core::Json reply);

// What the projection knows of the reader while it walks a reply.
struct AiProjection {
  BooksContext& books;
  const AiMoneyStyle& money_style;
  // The record kinds whose members their domains declare.
  std::span<const RecordMembers> declared;
  std::string_view kind;
  std::string acting_id;
  bool can_see_payroll = false;
  core::HiddenNames names;  // the names the reply holds, longest first
  bool names_shared = false;
  // The book's currency, read at the first amount met.
  mutable std::optional<core::CurrencyStyle> style;
  // Whether the walk is inside a record its kind declares: what is nested in
  // it was kept by the record's own declaration.
  mutable bool within_declared = false;
};

// Reshapes the value in place; a value more than 24 levels deep is TOO_LARGE.
core::Status redact_for_assistant(const AiProjection& projection, core::Json& value,
                                  std::size_t depth);

// {value_minor, display} in the book's currency.
core::Result<core::Json> ai_read_money(BooksContext& books, const AiMoneyStyle& money_style,
                                       core::Amount amount);

}  // namespace tavoro::db
