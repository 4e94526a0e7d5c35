// The list of supplier invoices KRA reported: stored as the agent fetched
// them, matched to recorded expenses, rejected, marked as heard by KRA, and
// read line by line with what each line is in these books.
#pragma once

#include <string_view>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMostPurchasesPerSave = 10'000;

// etimsPurchases, etimsSavePurchases, etimsSetMatches, etimsDecidePurchase,
// etimsPurchaseLines, etimsPurchaseSent.
BindingTable kra_purchase_bindings();

}  // namespace tavoro::db
