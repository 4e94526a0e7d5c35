// The owner's answer to a supplier invoice KRA listed claims the invoice, so two
// devices answering it apart meet as a sync conflict: the space takes the first
// answer, and the device whose answer lost undoes it and reads the winner's.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kKraPurchaseAcceptAction = "etims.purchase_accept";
inline constexpr std::string_view kKraPurchaseRejectAction = "etims.purchase_reject";

// Inside the answer's write, before it books anything: claims the invoice with
// the action. The answer as it stands is the claim's "before".
core::Result<core::Json> claim_kra_purchase_answer(BooksContext& books, std::string_view id,
                                                   std::string_view action);

// Once the answer is written: the claim's effect holds the invoice's answer
// before and after, and the bill it linked, if any.
core::Status state_kra_purchase_answer(BooksContext& books, std::string_view id,
                                       std::string_view action, core::Json before);

// Inside a lost claim's undo, its entries reversed: the bill the claim linked
// to the invoice is voided and gives the link up.
core::Status void_lost_kra_purchase_bill(BooksContext& books, std::string_view id,
                                         std::string_view claim_id);

// Once the loss stands: the invoice reads the answer of the claim on it that
// stands (the answer before the lost one when none does), and the winner's
// bill takes the link, its refusal on this device cleared.
core::Status settle_lost_kra_purchase_answer(BooksContext& books, std::string_view id,
                                             std::string_view claim_id);

}  // namespace tavoro::db
