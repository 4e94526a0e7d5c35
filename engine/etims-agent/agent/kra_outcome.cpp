// Sorting KRA's answers into what the agent does next, and the sentence the
// user reads for a refusal: a fixed one for the codes KRA gives a device
// problem, else one picked by the words of KRA's message, else a generic one.
#include <algorithm>
#include <array>
#include <string>

#include "etims-agent/agent/kra_client.hpp"

namespace tavoro::etims {
namespace {

// A sentence tied to one exact code, used whatever KRA's message says.
struct CodeMessage {
  std::string_view code;
  std::string_view message;
};

constexpr std::array<CodeMessage, 5> kCodeMessages{{
    {"900", "KRA did not accept this device's eTIMS key. Set the device up again."},
    {"901", "KRA does not recognise this eTIMS device. Check the serial number KRA gave you."},
    {"902",
     "KRA has already set up this eTIMS device. Ask KRA to reset it, or import it from KRA's "
     "eTIMS Client on this computer."},
    {"903", "KRA does not accept this kind of device for this PIN and branch."},
    {"921", "KRA will not take this invoice: it was already declared."},
}};

// A group with fewer than five words leaves its other slots as empty views. Words must be in lower
// case, since they are searched for in a lower-cased message.
struct WordGroup {
  std::array<std::string_view, 5> words;  // empty words end the group
  std::string_view message;
};

// Tried in this order, the first group with a word anywhere in the lower-cased
// message winning: words are plain substrings, so "dt" also finds "salesDt"
// and "unit" finds "pkgUnitCd", and an earlier group shadows a later one.
constexpr std::array<WordGroup, 7> kWordGroups{{
    {{"itemcls", "classification"},
     "One of the items has a KRA item category eTIMS does not accept. Pick another category for "
     "it."},
    {{"taxty", "tax type"},
     "One of the items has a tax type KRA does not allow for this business."},
    {{"custtin", "cust tin", "customer"},
     "KRA did not accept the customer's PIN. Check it, or leave it out for a walk-in customer."},
    {{"pkgunit", "qtyunit", "unit"},
     "One of the items has a packaging or quantity unit KRA does not accept."},
    {{"itemcd", "item code"},
     "KRA does not know one of the items yet. Register it and send again."},
    {{"date", "dt"}, "KRA did not accept a date on this document."},
    {{"amt", "amount", "price", "qty", "total"},
     "An amount on the document does not add up for KRA. Check quantities, prices and discounts."},
}};

// Refusals worth sending again unchanged. They are checked before any refusal sentence is picked,
// so "910" with the message "item code wrong" stays Temporary.
constexpr std::array<std::string_view, 7> kTemporaryCodes{"999", "910", "990", "991",
                                                          "992", "993", "995"};

// Changes A to Z only and leaves other bytes alone, so the result does not depend on the locale.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Reached only once "994", "922" and the temporary codes have been sorted out, so a code listed
// there never gets a sentence from here.
std::string final_refusal_message(const KraError& refusal) {
  // A malformed code such as "95" is shown as "unknown" instead of being quoted to the user.
  const std::string code = is_kra_result_code(refusal.result_cd) ? refusal.result_cd : "unknown";
  for (const auto& fixed : kCodeMessages) {
    if (fixed.code == code) return std::string(fixed.message);
  }
  const std::string said = lower_ascii(refusal.result_msg);
  for (const auto& group : kWordGroups) {
    for (std::string_view word : group.words) {
      // The empty slots must be skipped: find("") returns 0 for every text, so the first group
      // would match any message.
      if (!word.empty() && said.find(word) != std::string::npos) {
        return std::string(group.message);
      }
    }
  }
  return "KRA did not accept this document (code " + code + "). Check its details and retry.";
}

}  // namespace

KraSorted kra_result_message(const KraExchange& exchange) {
  if (exchange) {
    if (exchange->result_cd == "000") return {KraOutcome::Accepted, std::nullopt};
    // In practice "001": an answer without records does not confirm a document that was sent.
    // Callers for whom it is a good answer use kra_result, which takes it out first.
    return {KraOutcome::Final, "KRA did not confirm this document. Check it and retry."};
  }
  const KraError& error = exchange.error();
  switch (error.kind) {
    case KraError::Kind::NoAnswer:
      return {KraOutcome::Temporary, "KRA did not answer"};
    case KraError::Kind::HttpStatus:
      // 429 and everything from 500 up may pass with time. Others, such as 302, 404 or 499, are
      // final.
      if (error.status == 429 || error.status >= 500) {
        return {KraOutcome::Temporary, "KRA answered HTTP " + std::to_string(error.status)};
      }
      return {KraOutcome::Final,
              "KRA refused the request (HTTP " + std::to_string(error.status) + ")."};
    case KraError::Kind::Refusal:
      break;
  }
  // KRA already holds the document, so a repeated send counts as done although the exchange is an
  // error.
  if (error.result_cd == "994") return {KraOutcome::Accepted, std::nullopt};
  if (error.result_cd == "922") return {KraOutcome::SaleMissing, std::nullopt};
  if (std::find(kTemporaryCodes.begin(), kTemporaryCodes.end(), error.result_cd) !=
      kTemporaryCodes.end()) {
    return {KraOutcome::Temporary, "KRA answered " + error.result_cd};
  }
  return {KraOutcome::Final, final_refusal_message(error)};
}

AgentResult<KraEnvelope> kra_result(KraExchange exchange) {
  // Must come before the sorting, which would make "001" Final.
  if (exchange && exchange->result_cd == "001") return std::move(*exchange);
  // Sorting takes the exchange by const reference, so the envelope is still whole when it is moved
  // out below.
  KraSorted sorted = kra_result_message(exchange);
  switch (sorted.outcome) {
    case KraOutcome::Accepted:
      if (exchange) return std::move(*exchange);
      // Accepted without an envelope comes only from "994", so one is built here.
      return KraEnvelope{"994", {}, {}, {}};
    case KraOutcome::Final:
      // The message can be dereferenced because every Final result above sets one.
      return std::unexpected(EtimsAgentError::kra_rejected(std::move(*sorted.message)));
    case KraOutcome::SaleMissing:
    // Both become the same error here. A caller that must tell a missing sale from an outage has
    // to use kra_result_message.
    case KraOutcome::Temporary:
      break;
  }
  return std::unexpected(EtimsAgentError::kra_unavailable());
}

}  // namespace tavoro::etims
