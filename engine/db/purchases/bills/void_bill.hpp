// Voiding and replacing bills. A posted bill is never edited: voiding posts a
// dated reversal of its entry and of the adjustment entries that belong to it,
// and replacing voids it and creates, links and issues the corrected bill in
// the same write. A draft or a bill awaiting approval is voided with nothing to
// reverse; a bill booking a purchase accepted from eTIMS is a fiscal record
// and stays.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/purchases/bills/bill_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kGiveVoidReason = "Give a reason for voiding the bill";
// Followed by the bill's date and the way out: a bill mistyped into a later
// year is voided on that date, where the reversal nets it to nothing.
inline constexpr std::string_view kReversalBeforeBill = "The reversal date cannot precede the bill";
inline constexpr std::string_view kEtimsBillKept =
    "This accepted eTIMS purchase is a fiscal record and cannot be voided";

// replaceBill's second argument.
struct ReplaceBillInput {
  BillInput input;
  std::string date;  // of the old bill's reversal
  std::string reason;
  std::optional<std::string> override_note;
};

// Strict: `input` a BillInput, `date` a date, `reason` a text, `overrideNote`
// optional; anything else is INVALID_INPUT with the standard fields sentence.
core::Result<ReplaceBillInput> parse_replace_bill_input(const core::Json& argument);

// Voids the bill in one write (nested inside the caller's) and answers it read
// again. A bill that already reads void is answered as it is, whatever the
// reason. The date is the reversal's: a date, not before the bill's.
core::Result<Bill> void_bill(BooksContext& books, std::string_view bill_id, std::string_view date,
                             std::string_view reason);

// Voids the old bill (left as it is when already void), creates the corrected
// bill with the old one's withholding elections, links it through replaces_id
// and issues it, all in one write; answers the new bill. Any refusal leaves
// both bills as they were.
core::Result<Bill> replace_bill(BooksContext& books, std::string_view old_bill_id,
                                const ReplaceBillInput& replacement);

}  // namespace tavoro::db
