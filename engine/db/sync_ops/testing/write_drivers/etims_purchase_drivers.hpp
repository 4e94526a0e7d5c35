// KRA's side of purchases and credit notes: a fetched page of supplier invoices
// saved, one matched to the expense it backs and accepted against it, one
// rejected and KRA told; a credit note held for approval and discarded, one
// signed inside closed books and booked once they reopen; a stock movement's
// eTIMS answer.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/etims_doc_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/stock_drivers.hpp"

namespace tavoro::db::test_support {

// A supplier invoice as KRA's list gives it, with one line of its total.
inline core::Json kra_purchase(std::string_view id, std::string_view line, std::int64_t total,
                               std::int64_t tax) {
  // The invoice number is the text after the id's last hyphen: "P051234567X-00-INV-7" gives "7".
  // With no hyphen, rfind returns npos, adding 1 wraps to 0, and the whole id is used. The single
  // line has quantity 1, so its unit price and its total both equal the invoice total.
  return {{"id", id},
          {"supplierName", "Mombasa Stationers"},
          {"supplierPin", "P051234567X"},
          {"invoiceNumber", id.substr(id.rfind('-') + 1)},
          {"date", "2024-02-20"},
          {"total", total},
          {"tax", tax},
          {"fetchedAt", "2024-03-01T09:00:00Z"},
          {"raw",
           {{"id", id},
            {"lines", core::Json::array({{{"name", line},
                                          {"quantity", 1},
                                          {"unitPrice", total},
                                          {"total", total},
                                          {"taxType", "B"}}})}}}};
}

// A credit note of 100.00 and its tax on the invoice whose signed sale is `sale`.
inline core::Json credit_of(const core::Json& sale, std::string_view ref, std::string_view date) {
  // Only invoiceId and ref are read from `sale`, so it can be the body that was sent to
  // etimsEnqueue rather than its reply. originalRef ties the note to that sale.
  return {{"kind", "credit_note"},
          {"invoiceId", sale["invoiceId"]},
          {"ref", ref},
          {"originalRef", sale["ref"]},
          {"payload", {{"date", date}, {"reason", "Damaged in transit"}}},
          {"subtotal", 100},
          {"tax", 16}};
}

// Order matters here: the two saved purchases are the ones later entries name by id, and
// etimsRequestCreditNote keeps the "signed sale" and "credit policy" that etimsPostCreditNote
// looks up.
inline std::vector<WriteDriver> etims_purchase_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_purchases = [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
    // kraHold is named as a member that belongs to one device, since the two devices' replies may
    // differ in it.
    return ReadCall{"etimsPurchases", {}, {"kraHold"}};
  };
  const auto read_credit_notes = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    // The invoice is looked up when the read runs, not when this list is built, because "signed
    // sale" exists only after etimsRequestCreditNote's arguments have been made.
    return ReadCall{"invoiceFiscal", {book.kept("signed sale")["invoiceId"]}};
  };
  return {
      {"etimsSavePurchases",
       [](DrivenBook&) -> Args {
         // Both totals include their tax: 11'600 less 1'600 leaves 10'000, and 2'320 less 320
         // leaves 2'000, so each tax is 16% of the net. INV-7 goes on to be matched and accepted,
         // INV-9 to be rejected.
         return {Json::array({kra_purchase("P051234567X-00-INV-7", "Printer paper", 11'600, 1'600),
                              kra_purchase("P051234567X-00-INV-9", "Samples", 2'320, 320)})};
       },
       "", read_purchases},
      {"etimsSetMatches",
       [](DrivenBook& book) -> Args {
         // The expense is money out of 11'600, equal to INV-7's total, and dated two days before
         // the invoice. It has to be recorded first because the match needs its entry id.
         const Json paper =
             book.must("recordMoney", {{{"direction", "out"},
                                        {"amount", 11'600},
                                        {"moneyAccountId", account_id(book, "1020")},
                                        {"categoryAccountId", account_id(book, "6200")},
                                        {"date", "2024-02-18"}}});
         return {Json::array(
             {{{"id", "P051234567X-00-INV-7"}, {"entryId", paper["id"]}, {"by", "auto"}}})};
       },
       "", read_purchases},
      {"etimsAcceptPurchase",
       [](DrivenBook&) -> Args {
         // Index 0 is the only line kra_purchase gives an invoice. A null itemId accepts that line
         // without naming a stock item.
         return {{{"id", "P051234567X-00-INV-7"},
                  {"lines", Json::array({{{"index", 0}, {"itemId", nullptr}}})}}};
       },
       "", read_purchases},
      {"etimsDecidePurchase",
       [](DrivenBook&) -> Args {
         // INV-9 is used because INV-7 has already been accepted. etimsPurchaseSent below reports
         // on this same decision, so it must come after it.
         return {"P051234567X-00-INV-9", "rejected"};
       },
       "", read_purchases},
      {"etimsPurchaseSent", [](DrivenBook&) -> Args { return {"P051234567X-00-INV-9"}; }, "",
       read_purchases},
      {"etimsRequestCreditNote",
       [](DrivenBook& book) -> Args {
         // A credit note needs a signed sale behind it, so one is queued and completed before the
         // request is built.
         Json sale = etims_sale(book, "2024-03-04");
         const Json doc = book.must("etimsEnqueue", {sale});
         book.must("etimsCompleteDoc", {doc["id"], {{"signed", fixture_signature("KRACU-8")}}});
         // What is kept is the request body, not the reply to etimsEnqueue, because credit_of
         // reads invoiceId and ref from it.
         book.keep("signed sale", sale);
         // With minAmount 0 the policy covers a note of any size, so this one is held for
         // approval. It stays in force after this driver and is kept by name so that
         // etimsPostCreditNote can delete it.
         book.keep("credit policy",
                   book.must("saveApprovalPolicy",
                             {{{"docKind", "credit_note"},
                               {"minAmount", 0},
                               {"steps", Json::array({{{"kind", "role"}, {"id", "Owner"}}})}}}));
         return {credit_of(sale, "CN-0101", "2024-03-05")};
       },
       "credit request",
       [](DrivenBook&, const Json& held) -> std::optional<ReadCall> {
         return ReadCall{"creditNoteRequest", {held["id"]}};
       }},
      {"discardCreditNoteRequest",
       [](DrivenBook& book) -> Args {
         return {book.id("credit request"), "Raised twice"};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"creditNoteRequest", {book.id("credit request")}};
       }},
      {"etimsPostCreditNote",
       [](DrivenBook& book) -> Args {
         // The policy would still cover CN-0102, so it is deleted before that note is queued.
         book.must("deleteApprovalPolicy", {book.id("credit policy")});
         const Json doc = book.must("etimsEnqueue",
                                    {credit_of(book.kept("signed sale"), "CN-0102", "2024-03-05")});
         // The lock date 2024-03-06 falls after the note's own date, 2024-03-05, so the signature
         // below arrives while the note's period is closed. That leaves the booking for
         // etimsPostCreditNote to do.
         book.must("setLockDate", {"2024-03-06", nullptr});
         book.must("etimsCompleteDoc", {doc["id"], {{"signed", fixture_signature("KRACU-9")}}});
         // The books reopen before the driven call, which could not otherwise book a note dated
         // inside the closed period. The stock move further down, dated 2024-03-04, also falls
         // before that lock date.
         book.must("setLockDate", {nullptr, "Book the credit note KRA signed"});
         return {doc["id"]};
       },
       "", read_credit_notes},
      {"stockSetEtims",
       [](DrivenBook& book) -> Args {
         // The answer has to belong to a stock move, so one is recorded here. "salt" and "branch"
         // must have been kept by earlier drivers.
         const Json move =
             book.must("recordStockMove", {{{"itemId", book.id("salt")},
                                            {"locationId", book.id("branch")},
                                            {"date", "2024-03-04"},
                                            {"kind", "purchase"},
                                            {"quantity", 2},
                                            {"unitCost", 1'800},
                                            {"paidFromAccountId", account_id(book, "1020")}}});
         return {move["id"], {{"state", "failed"}, {"error", "KRA was not reached"}}};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         // The read goes by item, not by the id of the move that was changed.
         return ReadCall{"stockMoves", {{{"itemId", book.id("salt")}}}};
       }},
  };
}

}  // namespace tavoro::db::test_support
