/*
 * Connects bill capture to the books by giving it three read callbacks: company, past bill and
 * today's date. Both methods share that set, and saving also receives the planner's calls, through
 * which its steps reach the dispatcher.
 */
#include "db/entry/assistant_capture_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/ai/bill_capture.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/company.hpp"
#include "db/entry/assistant_bindings.hpp"
#include "db/purchases/bills/bill_record.hpp"

namespace tavoro::db {
namespace {

core::Result<CaptureCompany> capture_company(BooksContext& books) {
  const Company company = TAVORO_TRY(require_company(books));
  return CaptureCompany{company.pack_id, company.currency};
}

// Lines without an account are skipped, so the accounts do not match lines by position: three
// lines with accounts A, none and B give two entries.
core::Result<PastBill> captured_past_bill(BooksContext& books, std::string_view bill_id) {
  const Bill bill = TAVORO_TRY(get_bill(books, bill_id));
  PastBill past{bill.total, bill.tax, {}};
  for (const PurchaseLineInput& line : bill.input.lines) {
    if (line.account_id) past.line_accounts.push_back(*line.account_id);
  }
  return past;
}

// The set holds no book of its own: each callback takes the context at call time, so one static
// instance serves all books.
const BillCaptureBooks& bill_capture_books() {
  static const BillCaptureBooks kReads{capture_company, captured_past_bill,
                                       [](BooksContext& books) { return books_today(books); }};
  return kReads;
}

core::Result<core::Json> bill_capture_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  return ai_bill_capture_method(books, bill_capture_books(), args);
}

core::Result<core::Json> bill_capture_save_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  return ai_bill_capture_save_method(books, bill_capture_books(), assistant_planner_calls(), args);
}

}  // namespace

BindingTable assistant_capture_bindings() {
  static constexpr MethodBinding kBindings[] = {{"aiBillCapture", bill_capture_body},
                                                {"aiBillCaptureSave", bill_capture_save_body}};
  return kBindings;
}

}  // namespace tavoro::db
