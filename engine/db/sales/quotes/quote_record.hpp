// The sales quote as the engine keeps and answers it: the arguments its
// methods read, the Quote record read from a row against a day (a sent quote
// past its expiry reads expired), and the guard that freezes a quote while the
// invoice made from it stands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/sales/invoices/create_invoice.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kQuoteNotFound = "Quote not found";

// Expired is a word callers may send and reads may answer, never a stored state.
enum class QuoteStatus : std::uint8_t { Draft, Sent, Accepted, Declined, Expired };
inline constexpr std::array<std::string_view, 5> kQuoteStatusWords{"draft", "sent", "accepted",
                                                                   "declined", "expired"};

std::string_view quote_status_word(QuoteStatus status);

inline constexpr SalesNumbering kQuoteNumbering{"QUO", "quote_seq",
                                                "SELECT 1 FROM quotes WHERE number=?"};

struct QuoteInput {
  core::Dims dims;
  std::optional<std::string> customer_name;
  std::optional<std::string> contact_id;
  std::string issue_date;
  std::string expiry_date;
  std::vector<InvoiceLineInput> lines;
  std::optional<std::string> notes;
  std::optional<QuoteStatus> status;
  std::optional<std::string> sales_rep_id;
};

struct ConvertQuoteOptions {
  std::string today;  // the invoice's issue date
  std::optional<std::uint32_t> due_days;
};

// The argument readers; a value that does not read is INVALID_INPUT kCheckFields,
// after the input check's own date and amount errors.
core::Result<QuoteInput> read_quote_input(const core::Json& argument);
core::Result<QuoteStatus> read_quote_status(const core::Json& argument);
core::Result<ConvertQuoteOptions> read_convert_quote_options(const core::Json& argument);
// TodayOptions: null or absent means no day given.
core::Result<std::optional<std::string>> read_quote_today(const core::Json& argument);

// listQuotes' argument: the day expiry is judged on, and the quotes of these
// ids alone, which a change reads of what it names.
struct QuoteListOptions {
  std::optional<std::string> today;
  std::optional<std::vector<std::string>> ids;
};
core::Result<QuoteListOptions> read_quote_list_options(const core::Json& argument);

// today plus dueDays days: 14 when absent, at most 365.
core::Result<std::string> converted_quote_due_date(std::string_view today,
                                                   std::optional<std::uint32_t> due_days);

struct Quote {
  core::Dims dims;
  std::string id;
  std::string number;
  std::string contact_id;
  std::string customer_name;
  std::string issue_date;
  std::string expiry_date;
  QuoteStatus status = QuoteStatus::Draft;  // as read on a day
  std::vector<InvoiceLineInput> lines;
  core::Amount subtotal = 0;
  core::Amount tax = 0;
  core::Amount total = 0;
  std::optional<std::string> notes;
  std::optional<std::string> sales_rep_id;
  // Only while the invoice made from the quote is not void.
  std::optional<std::string> invoice_id;
  std::optional<std::string> invoice_number;
  std::string created_at;
  std::string updated_at;
};

// The state a quote keeps when it is stored again: what it reads as, with
// expired back to sent.
QuoteStatus stored_quote_status(const Quote& quote);

// A row of the quote reading query (quotes with its invoice's number and
// status), its expiry judged on `today`.
core::Result<Quote> read_quote_row(const RowMap& row, std::string_view today);

core::Json serialize_quote(const Quote& quote);

// Every quote, newest issue date first, then by number descending.
core::Result<std::vector<Quote>> list_quotes(
    BooksContext& books, std::string_view today,
    const std::optional<std::vector<std::string>>& ids = std::nullopt);
// By id, with today defaulting to the books' today.
core::Result<std::optional<Quote>> find_quote(BooksContext& books, std::string_view id,
                                              std::optional<std::string_view> today = {});
// As find_quote; a missing one is INVALID_INPUT kQuoteNotFound.
core::Result<Quote> get_quote(BooksContext& books, std::string_view id);

// INVALID_INPUT naming the invoice while the quote's invoice stands.
core::Status check_quote_not_invoiced(const Quote& quote);

}  // namespace tavoro::db
