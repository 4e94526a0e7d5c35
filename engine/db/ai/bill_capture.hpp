// Bill capture: two independent readings of a photographed supplier bill, and
// KRA's eTIMS record of it when the caller found one, become a draft bill for a
// person to review. The readings are compared field by field, KRA's values
// preferred, the PIN, date, arithmetic and VAT rate checked, the invoice
// number looked up among the bills, the supplier matched against the contacts
// and the bill compared with the supplier's recent bills. What is wrong with
// the bill itself never fails the capture: it becomes reasons on the fields
// and warnings on the draft. The capture writes nothing to the books but the
// taint of the thread that asked for it; saving proposes the confirmed bill
// as an assistant change, which is applied like any other.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/ai/bill_capture_records.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kBillCaptureGrant = "purchases.edit";
inline constexpr std::size_t kMostCapturedLines = 40;
inline constexpr std::size_t kMostCallIdBytes = 160;
inline constexpr std::string_view kCapturedBillTitle = "Save captured bill draft";
inline constexpr std::string_view kCaptureThreadPrefix = "capture:";

// What the capture reads of the company record.
struct CaptureCompany {
  std::string pack_id;
  std::string currency;
};

// A past bill of the supplier as its history weighs it.
struct PastBill {
  core::Amount total = 0;                  // as stored on the bill
  core::Amount vat = 0;                    // its lines' VAT
  std::vector<std::string> line_accounts;  // of each line that names one
};

// What the capture reads above the assistant's domain, handed in by the
// entry: the company (INVALID_INPUT "No company" without one), a bill by id
// (its own refusal when it cannot be read), and the books' one today in the
// book's time zone. Read directly rather than through the engine's methods,
// which the assistant, when it is the one capturing, may not call.
struct BillCaptureBooks {
  std::function<core::Result<CaptureCompany>(BooksContext& books)> company;
  std::function<core::Result<PastBill>(BooksContext& books, std::string_view bill_id)> past_bill;
  std::function<core::Result<std::string>(BooksContext& books)> today;
};

// The capture's steps in order; the first failure is the answer and no draft
// is returned. The taint, written last in its own write, is its only write.
core::Result<AiBillDraft> capture_bill(BooksContext& books, const BillCaptureBooks& reads,
                                       const AiBillCaptureRequest& request);

// The body of aiBillCapture: argument 0 the AiBillCaptureRequest; the reply
// the draft.
core::Result<core::Json> ai_bill_capture_method(BooksContext& books, const BillCaptureBooks& reads,
                                                std::span<const core::Json> args);

// The body of aiBillCaptureSave: argument 0 the AiBillCaptureSave. The capture
// runs again (its thread the request's, else "capture:" and the call id) and
// the confirmed draft, exactly as given, is proposed as one bill.create
// change under that thread; the reply {capture, change}.
core::Result<core::Json> ai_bill_capture_save_method(BooksContext& books,
                                                     const BillCaptureBooks& reads,
                                                     const PlannerCalls& calls,
                                                     std::span<const core::Json> args);

}  // namespace tavoro::db
