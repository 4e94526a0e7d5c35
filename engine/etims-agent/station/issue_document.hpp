// Issuing a fiscal document: the agent's one way of creating one. A reference
// is issued once: asked again, it answers the stored receipt and signs
// nothing. A new document is checked, numbered from the leased block (issuing
// offline) or by the cloud ledger, signed and stored as queued in one
// transaction, then offered to KRA at once; what KRA does not take now waits
// for the sync pass. The whole issue holds the issuing lock, so issues never
// overlap each other or a pass.
#pragma once

#include <optional>
#include <string>

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/issue_records.hpp"
#include "etims-agent/records/receipt_records.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kChooseOriginalSale =
    "Choose the original sale for the credit note.";
inline constexpr std::string_view kOriginalSaleNotHere =
    "The original sale is not on this computer.";
// A local reference asked again with other content: the receipt it holds is
// not the document asked for, so it is not answered as if it were.
inline constexpr std::string_view kReferenceTaken =
    "This reference already belongs to another fiscal document.";

// The cloud book a station issue is made for, passed on unchanged to the
// ledger's cloud allocation and the archive.
struct CloudAccess {
  std::string book_id;
  std::string doc_id;
  std::string ticket;
  bool operator==(const CloudAccess&) const = default;
};

// The receipt of the reference: the stored one when it is known, else the new
// one, its `delivery` showing the first attempt's outcome. With `cloud`, a
// cloud station issue: the ledger vouches for the reference and its digest,
// numbers it, archives it, and a failure to reach KRA is returned.
AgentResult<EtimsReceiptDto> station_issue(EtimsAgent& agent, const Issue& issue,
                                           const std::optional<CloudAccess>& cloud);

}  // namespace tavoro::etims
