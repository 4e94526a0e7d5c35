// Issuing a draft invoice: its lines may first be confirmed as overselling
// stock (with one note for all of them), then the invoice is posted, numbered
// entry and issue time stamped, and its stock effects recorded, all in one
// write so a refusal of any step leaves the draft exactly as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kInvoiceNotDraftToIssue =
    "This invoice is already issued or cancelled";
inline constexpr std::size_t kMostIssueNoteBytes = 4'096;

// confirmOversell marks every line as a confirmed oversell; the note, only
// then, becomes every line's stock override note.
struct IssueInvoiceOptions {
  bool confirm_oversell = false;
  std::optional<std::string> note;

  bool operator==(const IssueInvoiceOptions&) const = default;
};

// Null or absent is the defaults; otherwise an object (or an array of both
// values) read with the shared input check, INVALID_INPUT kCheckFields when it
// does not read.
core::Result<IssueInvoiceOptions> read_issue_invoice_options(const core::Json& argument);

// issueInvoice in one write (nested inside the caller's, if any): the invoice
// loaded and checked there ("Invoice not found", kInvoiceNotDraftToIssue, the
// note's length), then set_invoice_issued. Answers the invoice as stored.
core::Result<Invoice> issue_invoice(BooksContext& books, std::string_view invoice_id,
                                    const IssueInvoiceOptions& options = {});

// Inside the caller's write, for a draft already loaded and checked: stores
// the lines again when `lines_changed`, posts the invoice, marks it issued
// (only while it is still a draft) and records its stock effects.
core::Result<Invoice> set_invoice_issued(BooksContext& books, const Invoice& draft,
                                         bool lines_changed);

// issueInvoice.
BindingTable issue_invoice_bindings();

}  // namespace tavoro::db
