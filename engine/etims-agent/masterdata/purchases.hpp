// Supplier purchases KRA holds for this taxpayer as the buyer: fetched a page
// at a time (selectTrnsPurchaseSalesList) into EtimsPurchase records for the
// books, and answered, accepted or rejected, once per purchase
// (insertTrnsPurchase) under a purchase number of the ledger's "pchs" series.
// The books keep the purchases and the fetch cursor; the agent keeps only the
// first checked answer, its number and its result.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/masterdata/items.hpp"
#include "etims-agent/records/purchase_records.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kPurchaseSeries = "pchs";
inline constexpr std::string_view kPurchaseRecordKind = "purchase";
// KRA's first day: a fetch without a cursor asks for everything since.
inline constexpr std::string_view kKraFirstRequestDate = "20180101000000";

// The body of `etims_purchases`: one KRA request, nothing written.
AgentResult<EtimsPurchasesPage> fetch_kra_purchases(MasterDataContext& context,
                                                    const std::optional<std::string>& cursor);

// The body of `etims_accept_purchase`.
AgentResult<EtimsPurchaseAcceptResult> accept_kra_purchase(MasterDataContext& context,
                                                           const EtimsPurchaseAcceptInput& input);

// "YYYY-MM-DDTHH:MM:SS+03:00" of KRA's reply time when it is 14 ASCII digits.
std::optional<std::string> kra_reply_time_text(std::string_view result_dt);

}  // namespace tavoro::etims
