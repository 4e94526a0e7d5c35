// The credit note as the engine keeps and answers it: its lines in their stored
// form, the argument records of createCreditNote and listCreditNotes, and the
// list query every reader of credit notes goes through (live notes only).
#pragma once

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

namespace tavoro::db {

inline constexpr std::string_view kCreditNoteRefTaken =
    "This externalRef belongs to a different credit note";

struct CreditNoteLine {
  core::Dims dims;
  std::uint32_t invoice_line = 0;  // position in the invoice's lines, from 0
  std::optional<std::string> item_id;
  std::string description;
  double quantity = 0;
  core::Amount unit_price = 0;
  std::uint32_t tax_rate_bps = 0;
  std::optional<bool> restock;

  bool operator==(const CreditNoteLine&) const = default;
};

struct CreditNoteInput {
  core::Dims dims;
  std::string invoice_id;
  std::string date;
  std::string reason;
  std::vector<CreditNoteLine> lines;
  std::optional<std::string> external_ref;
};

struct CreditNoteFilter {
  std::optional<std::string> invoice_id;
  std::optional<std::string> contact_id;
};

struct CreditNote {
  core::Dims dims;
  std::string id;
  std::string number;
  std::string invoice_id;
  std::string invoice_number;
  std::string contact_id;
  std::string customer_name;
  std::string date;
  std::string reason;
  std::vector<CreditNoteLine> lines;
  core::Amount subtotal = 0;
  core::Amount tax = 0;
  core::Amount total = 0;
  std::string entry_id;
  std::string created_at;
};

// One line read from JSON; unknown keys refused.
core::Result<CreditNoteLine> as_credit_note_line(const core::Json& value);

// Stored and answered alike: dims always, itemId and restock only when present.
core::Json credit_note_line_json(const CreditNoteLine& line);
core::Json credit_note_lines_json(const std::vector<CreditNoteLine>& lines);

// The argument of createCreditNote; INVALID_INPUT kCheckFields when it does not read.
core::Result<CreditNoteInput> read_credit_note_input(const core::Json& argument);
// The argument of listCreditNotes; null or absent is no filter.
core::Result<CreditNoteFilter> read_credit_note_filter(const core::Json& argument);

core::Json serialize_credit_note(const CreditNote& note);

// The live credit notes, newest first (date, then number), of the invoice and
// of the contact when given. A row that does not read fails the whole list.
core::Result<std::vector<CreditNote>> list_credit_notes(BooksContext& books,
                                                        std::optional<std::string_view> invoice_id,
                                                        std::optional<std::string_view> contact_id);

// One credit note by id, live or not; none when there is no such row.
core::Result<std::optional<CreditNote>> find_credit_note(BooksContext& books, std::string_view id);

}  // namespace tavoro::db
