/*
 * Checks how a finished exchange is sorted and which agent error it turns into, with no transport
 * or store involved. Small builders make each kind of exchange by hand. A table then runs them
 * through kra_result_message, and a second test passes a few through kra_result, where "001" and
 * "994" come back as envelopes and the rest as errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "etims-agent/agent/kra_client.hpp"

namespace tavoro::etims {
namespace {

// Sets only the code. Text and data stay empty, as sorting an envelope looks at nothing else.
KraExchange envelope(std::string code) {
  return KraEnvelope{std::move(code), {}, {}, {}};
}
KraExchange no_answer() {
  return std::unexpected(KraError{});
}
KraExchange http(int status) {
  return std::unexpected(KraError{KraError::Kind::HttpStatus, status, {}, {}});
}
// The status is fixed at 200, since a refusal is sorted by its code and message alone.
KraExchange refusal(std::string code, std::string message = {}) {
  return std::unexpected(
      KraError{KraError::Kind::Refusal, 200, std::move(code), std::move(message)});
}

// `message` is unset for Accepted and SaleMissing, and the comparison tells unset from empty.
struct OutcomeCase {
  const char* name;
  KraExchange exchange;
  KraOutcome outcome;
  std::optional<std::string> message;
};

// Shared by the two rows where no word matches. The code 955 is neither temporary nor tied to a
// fixed sentence, so in the rows using it the words of the message decide.
const char* const kDocumentDetails =
    "KRA did not accept this document (code 955). Check its details and retry.";

// Rows sit on the edges of each rule: 499 is Final and 500 Temporary, while "910" and "900" carry
// words that would match a group if their codes did not win first.
TEST(KraOutcome, EveryAnswerSortsIntoItsOutcomeWithItsMessage) {
  // Some rows depend on the order of the word groups. "qtyUnitCd missing" contains "qtyunit" and
  // also "qty" from the amounts, and gets the unit sentence only because that group is tried
  // earlier. Moving a group can therefore break rows that do not mention order.
  const std::vector<OutcomeCase> cases{
      {"000", envelope("000"), KraOutcome::Accepted, std::nullopt},
      {"001 sorted", envelope("001"), KraOutcome::Final,
       "KRA did not confirm this document. Check it and retry."},
      {"no answer", no_answer(), KraOutcome::Temporary, "KRA did not answer"},
      {"429", http(429), KraOutcome::Temporary, "KRA answered HTTP 429"},
      {"500", http(500), KraOutcome::Temporary, "KRA answered HTTP 500"},
      {"503", http(503), KraOutcome::Temporary, "KRA answered HTTP 503"},
      {"404", http(404), KraOutcome::Final, "KRA refused the request (HTTP 404)."},
      {"499", http(499), KraOutcome::Final, "KRA refused the request (HTTP 499)."},
      {"302", http(302), KraOutcome::Final, "KRA refused the request (HTTP 302)."},
      {"994 already there", refusal("994", "duplicate"), KraOutcome::Accepted, std::nullopt},
      {"922 sale first", refusal("922"), KraOutcome::SaleMissing, std::nullopt},
      {"999", refusal("999"), KraOutcome::Temporary, "KRA answered 999"},
      {"910", refusal("910", "item code wrong"), KraOutcome::Temporary, "KRA answered 910"},
      {"990", refusal("990"), KraOutcome::Temporary, "KRA answered 990"},
      {"995", refusal("995"), KraOutcome::Temporary, "KRA answered 995"},
      {"900 fixed before words", refusal("900", "itemClsCd"), KraOutcome::Final,
       "KRA did not accept this device's eTIMS key. Set the device up again."},
      {"901", refusal("901"), KraOutcome::Final,
       "KRA does not recognise this eTIMS device. Check the serial number KRA gave you."},
      {"902", refusal("902"), KraOutcome::Final,
       "KRA has already set up this eTIMS device. Ask KRA to reset it, or import it from KRA's "
       "eTIMS Client on this computer."},
      {"903", refusal("903"), KraOutcome::Final,
       "KRA does not accept this kind of device for this PIN and branch."},
      {"921", refusal("921"), KraOutcome::Final,
       "KRA will not take this invoice: it was already declared."},
      {"item class, any case", refusal("955", "Invalid ITEMclsCD value"), KraOutcome::Final,
       "One of the items has a KRA item category eTIMS does not accept. Pick another category "
       "for it."},
      {"classification", refusal("955", "bad Classification"), KraOutcome::Final,
       "One of the items has a KRA item category eTIMS does not accept. Pick another category "
       "for it."},
      {"tax type", refusal("955", "taxTyCd not allowed"), KraOutcome::Final,
       "One of the items has a tax type KRA does not allow for this business."},
      {"customer pin", refusal("955", "custTin is invalid"), KraOutcome::Final,
       "KRA did not accept the customer's PIN. Check it, or leave it out for a walk-in customer."},
      {"customer word", refusal("955", "Customer unknown"), KraOutcome::Final,
       "KRA did not accept the customer's PIN. Check it, or leave it out for a walk-in customer."},
      {"unit", refusal("955", "qtyUnitCd missing"), KraOutcome::Final,
       "One of the items has a packaging or quantity unit KRA does not accept."},
      {"item code", refusal("955", "itemCd not registered"), KraOutcome::Final,
       "KRA does not know one of the items yet. Register it and send again."},
      {"date through dt", refusal("955", "salesDt wrong"), KraOutcome::Final,
       "KRA did not accept a date on this document."},
      {"amount", refusal("955", "totAmt mismatch"), KraOutcome::Final,
       "An amount on the document does not add up for KRA. Check quantities, prices and "
       "discounts."},
      // Both the units' and the amounts' words are there; the units' group comes first.
      {"earlier group shadows later", refusal("955", "pkgUnitCd and totAmt"), KraOutcome::Final,
       "One of the items has a packaging or quantity unit KRA does not accept."},
      {"no word", refusal("955", "Something else went wrong"), KraOutcome::Final, kDocumentDetails},
      {"no message", refusal("955"), KraOutcome::Final, kDocumentDetails},
      {"code not three digits", refusal("95"), KraOutcome::Final,
       "KRA did not accept this document (code unknown). Check its details and retry."},
  };
  // The row name is added to each failure, as the line number is the same for all of them.
  for (const auto& c : cases) {
    const KraSorted sorted = kra_result_message(c.exchange);
    EXPECT_EQ(sorted.outcome, c.outcome) << c.name;
    EXPECT_EQ(sorted.message, c.message) << c.name;
  }
}

// kra_result has fewer results than the sorting: an envelope, a rejection with its sentence, or
// one common unavailable error.
TEST(KraOutcome, TheAgentErrorFollowsTheOutcome) {
  KraEnvelope none{"001", "No records", "20250301120000", {}};
  // The same "001" sorts as Final in the table above. Here it comes back with KRA's own message,
  // because kra_result returns it before sorting.
  auto kept = kra_result(none);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->result_cd, "001");
  EXPECT_EQ(kept->result_msg, "No records");
  EXPECT_TRUE(kept->data.value().is_null());

  // The refusal held no envelope to hand back, so the result is a new one: code "994", and KRA's
  // text "already there" is dropped.
  auto duplicate = kra_result(refusal("994", "already there"));
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(duplicate->result_cd, "994");
  EXPECT_EQ(duplicate->result_msg, "");
  EXPECT_EQ(duplicate->result_dt, "");
  EXPECT_TRUE(duplicate->data.value().is_null());

  // A Final outcome passes its sentence on unchanged, whether it came from the code table or from
  // the HTTP status.
  EXPECT_EQ(
      kra_result(refusal("921")).error(),
      EtimsAgentError::kra_rejected("KRA will not take this invoice: it was already declared."));
  EXPECT_EQ(kra_result(http(404)).error(),
            EtimsAgentError::kra_rejected("KRA refused the request (HTTP 404)."));
  // The sale-missing and temporary answers show the fixed sentence, never KRA's text.
  for (auto exchange : {refusal("922", "send the sale"), refusal("910"), http(503), no_answer()}) {
    // Each `exchange` is a copy, since the elements of a braced list are const, and the copy can
    // then be moved into the by-value parameter.
    EXPECT_EQ(kra_result(std::move(exchange)).error(), EtimsAgentError::kra_unavailable());
  }
}

}  // namespace
}  // namespace tavoro::etims
