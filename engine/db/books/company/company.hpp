// The book's company record: written once by set-up, read by most of the engine
// (the pack picks the tax rules and the time zone, the start date anchors the
// opening balances). Its lock date is never stored; every read carries the lock
// in force.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/company_pack.hpp"

namespace tavoro::db {

// The company record kept as JSON text under the meta key "company". A record
// read from a book always has its start date; lock_date is the lock in force.
struct Company {
  std::string name;
  std::string pack_id;
  std::string pack_version;
  std::string currency;
  std::string fiscal_year_start;
  std::string created_at;  // RFC 3339
  std::optional<std::string> start_date;
  std::optional<std::string> lock_date;

  bool operator==(const Company&) const = default;
};

// The record a stored text holds: a JSON object of the record's members and no
// others, every one present but lockDate, the six texts as text, startDate a
// valid date, lockDate text or null (and ignored). Anything else is
// INVALID_DATABASE naming the company record (core::damaged_record): the book
// still opens, and the user learns which record to restore.
core::Result<Company> read_company(std::string_view text);

// The book's record, none while it has none, with lockDate the lock in force; a
// stored value that is not a record fails as read_company does.
core::Result<std::optional<Company>> get_company(BooksContext& books);

// The same, where a book without a company fails with INVALID_INPUT "No company".
core::Result<Company> require_company(BooksContext& books);

// The count of minor digits of the book's currency (core::currency_exponent);
// a book without a company keeps KES. Reads no lock claims.
core::Result<std::uint8_t> book_currency_exponent(BooksContext& books);

// Stores the record under the meta key "company" with lockDate null: the lock is
// never kept in the record. Runs its own write level.
core::Status save_company(BooksContext& books, const Company& company);

// An optional text as JSON: the text, or null. The records of this folder all
// write their absent texts so.
core::Json optional_text_json(const std::optional<std::string>& text);

// Members in the order name, packId, packVersion, currency, fiscalYearStart,
// createdAt, startDate, lockDate (absent dates as null).
core::Json serialize_company(const Company& company);

}  // namespace tavoro::db
