// Purchases: a supplier's terms, bills drafted, withheld on, issued, voided
// and replaced, an order received and billed, evidence, payments with their
// credit and undo, a money entry moved to another account, a payment run from
// its file to its confirmation and cancellation, a rewards payout.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// Drives purchasing on one supplier, with two bills running through the list: "rent", which is
// withheld on, issued and then replaced, and "paper", which comes from an order and is then
// edited, issued and paid. Drivers find these records by the names under which earlier replies
// were kept, so the list order is part of the set-up. Some argument functions make further calls
// first, such as issuing a bill before it is paid. The helpers build bill and order lines and
// payment allocations in one shape, and the payables drivers use them too.
inline core::Json bought_line(DrivenBook& book, std::string_view code, std::int64_t unit_price,
                              double quantity = 1) {
  // The rate is in basis points, so 1,600 is 16 percent. With a unit price of 500 and a quantity
  // of 12 the line comes to 6,000, on which 16 percent is 960.
  return {{"accountId", account_id(book, code)},
          {"description", "Printer paper"},
          {"quantity", quantity},
          {"unitPrice", unit_price},
          {"taxClass", "standard"},
          {"taxRateBps", 1'600}};
}

inline core::Json allocated(const core::Json& bill_id, std::int64_t amount) {
  return {{"billId", bill_id}, {"amount", amount}};
}

inline std::vector<WriteDriver> purchases_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  // The bill is read through the id in the reply, so this suits just those drivers whose reply is
  // the bill itself. For a replacement it reads the bill in the reply, not the one whose id was
  // passed in.
  const auto read_bill = [](DrivenBook&, const Json& reply) -> std::optional<ReadCall> {
    return ReadCall{"getBill", {reply["id"]}};
  };
  return {
      {"setSupplierTerms",
       [](DrivenBook& book) -> Args {
         // The contact is made here because the terms need one to be set on. Its name "supplier"
         // is then used by the drivers below, so this one has to stay first.
         book.keep("supplier", book.must("upsertContact",
                                         {{{"kind", "supplier"}, {"name", "Mombasa Stationers"}}}));
         return {book.id("supplier"), 30};
       }},
      {"createBill",
       [](DrivenBook& book) -> Args {
         return {{{"contactId", book.id("supplier")},
                  {"issueDate", "2024-02-01"},
                  {"supplierNumber", "MS-501"},
                  {"lines", Json::array({bought_line(book, "6000", 10'000)})}}};
       },
       "rent", read_bill},
      {"saveWithholdingSettings",
       [](DrivenBook&) -> Args {
         // Both codes are used later: the first in the election on the rent bill, the second for
         // the payee of the rewards payout.
         return {{{"vatAgent", true},
                  {"incomeCodes", {"professional_resident", "commission_resident"}}}};
       }},
      {"setBillWithholding",
       [](DrivenBook& book) -> Args {
         return {{{"billId", book.id("rent")},
                  {"elections", Json::array({{{"code", "professional_resident"},
                                              {"lineIndex", 0},
                                              {"amountOverride", nullptr},
                                              {"note", "Agent's fee in the rent"}}})}}};
       }},
      {"issueBill", [](DrivenBook& book) -> Args { return {book.id("rent")}; }, "", read_bill},
      {"createPurchaseOrder",
       [](DrivenBook& book) -> Args {
         return {{{"contactId", book.id("supplier")},
                  {"date", "2024-02-01"},
                  {"lines", Json::array({bought_line(book, "6500", 500, 10)})}}};
       },
       "order"},
      {"updatePurchaseOrder",
       [](DrivenBook& book) -> Args {
         return {book.id("order"),
                 {{"contactId", book.id("supplier")},
                  {"date", "2024-02-02"},
                  {"lines", Json::array({bought_line(book, "6500", 500, 12)})}}};
       }},
      {"approvePurchaseOrder", [](DrivenBook& book) -> Args { return {book.id("order")}; }},
      {"sendPurchaseOrder", [](DrivenBook& book) -> Args { return {book.id("order")}; }, "sent"},
      {"receivePurchaseOrder",
       [](DrivenBook& book) -> Args {
         // The line's id comes from the reply to sending the order, the latest one kept and so
         // taken after the update. Receiving 10 of the 12 ordered makes it a partial receipt.
         return {{{"poId", book.id("order")},
                  {"date", "2024-02-05"},
                  {"lines", Json::array({{{"poLineId", book.kept("sent")["lines"][0]["id"]},
                                          {"quantity", 10}}})}}};
       },
       "receipt"},
      {"billFromPurchaseOrder",
       [](DrivenBook& book) -> Args {
         return {{{"poId", book.id("order")},
                  {"receiptId", book.id("receipt")},
                  {"issueDate", "2024-02-06"}}};
       },
       "paper"},
      {"updateDraftBill",
       [](DrivenBook& book) -> Args {
         // The edit starts from the input returned with the bill, so fields that are not assigned
         // here go back as they were. It must run while the bill is still a draft, which ends when
         // recordBillPayment's set-up issues it.
         Json dearer = book.kept("paper")["input"];
         dearer["lines"][0]["unitPrice"] = 500;
         dearer["lines"][0]["description"] = "Printer paper, A4";
         return {book.id("paper"), dearer};
       }},
      {"voidBill",
       [](DrivenBook& book) -> Args {
         // A bill of its own is made and issued to be voided, so that "rent" and "paper" stay
         // usable for the drivers after it. It is not kept under a name, as nothing later refers
         // to it.
         const Json twice = book.must(
             "createBill", {{{"contactId", book.id("supplier")},
                             {"issueDate", "2024-02-07"},
                             {"lines", Json::array({bought_line(book, "6500", 2'000)})}}});
         book.must("issueBill", {twice["id"]});
         return {twice["id"], "2024-02-08", "Entered twice"};
       },
       "", read_bill},
      {"replaceBill",
       [](DrivenBook& book) -> Args {
         // The whole input is sent again, not just the change: the unit price drops from 10,000 to
         // 9,000 and the supplier's number stays MS-501. The reply is kept as "replaced", and
         // later steps use that name for the bill that now stands.
         return {book.id("rent"),
                 {{"input",
                   {{"contactId", book.id("supplier")},
                    {"issueDate", "2024-02-01"},
                    {"supplierNumber", "MS-501"},
                    {"lines", Json::array({bought_line(book, "6000", 9'000)})}}},
                  {"date", "2024-02-10"},
                  {"reason", "Rent is 9,000"}}};
       },
       "replaced", read_bill},
      {"setPurchaseEvidence",
       [](DrivenBook& book) -> Args {
         // Evidence hangs on the ledger entry and not on the bill, hence the entry id from the
         // replacement's reply.
         return {{{"entryId", book.kept("replaced")["entryId"]},
                  {"supplierName", "Mombasa Stationers"},
                  {"supplierTaxId", "P051234567Q"},
                  {"invoiceRef", "KRA-0042"},
                  {"invoiceDate", "2024-02-01"},
                  {"supplierPhone", "+254700000001"},
                  {"chaseRequestedAt", nullptr},
                  {"informalSeller", false},
                  {"biiRaisedOn", nullptr},
                  {"biiApprovedOn", nullptr},
                  {"biiRejectedOn", nullptr}}};
       }},
      {"recordBillPayment",
       [](DrivenBook& book) -> Args {
         // The bill is issued here because it has been a draft up to now. Of the 7,000 paid, 5,000
         // is allocated to it, which leaves 2,000 as credit for the next driver.
         book.must("issueBill", {book.id("paper"), {{"overrideNote", "Checked"}}});
         return {{{"contactId", book.id("supplier")},
                  {"date", "2024-02-11"},
                  {"moneyAccountId", account_id(book, "1020")},
                  {"amount", 7'000},
                  {"allocations", Json::array({allocated(book.id("paper"), 5'000)})},
                  {"reference", "CHQ-101"},
                  {"requestKey", "pay-paper"}}};
       },
       "payment",
       [](DrivenBook&, const Json& reply) -> std::optional<ReadCall> {
         return ReadCall{"getSupplierPayment", {reply["id"]}};
       }},
      {"applySupplierCredit",
       [](DrivenBook& book) -> Args {
         // This uses 1,000 of the 2,000 left over from the payment, on a different bill from the
         // one first paid. It must come before the payment is undone.
         return {{{"paymentId", book.id("payment")},
                  {"date", "2024-02-12"},
                  {"allocations", Json::array({allocated(book.id("replaced"), 1'000)})}}};
       }},
      {"undoBillPayment",
       [](DrivenBook& book) -> Args {
         return {book.id("payment"), "2024-02-16"};
       }},
      {"recategorize",
       [](DrivenBook& book) -> Args {
         // The amount equals 2,000 plus 16 percent, 320. The entry is booked to 6500 and then
         // moved to 6600, so the two accounts must differ for the change to show.
         const Json toner =
             book.must("recordMoney", {{{"direction", "out"},
                                        {"amount", 2'320},
                                        {"moneyAccountId", account_id(book, "1020")},
                                        {"categoryAccountId", account_id(book, "6500")},
                                        {"date", "2024-02-20"},
                                        {"memo", "Printer toner"},
                                        {"vat", {{"class", "standard"}, {"rateBps", 1'600}}},
                                        {"evidence", {{"supplierName", "Duka Ltd"}}}}});
         return {{{"entryId", toner["id"]}, {"newAccountId", account_id(book, "6600")}}};
       }},
      {"saveSupplierPaymentDetails",
       [](DrivenBook& book) -> Args {
         return {{{"contactId", book.id("supplier")},
                  {"method", "bank_transfer"},
                  {"bank", "KCB"},
                  {"branch", "Moi Avenue"},
                  {"account", "1234567890"},
                  {"accountName", "Mombasa Stationers Ltd"}}};
       }},
      {"createPaymentRun",
       [](DrivenBook& book) -> Args {
         // This allocates the same 5,000 to "paper" that the recorded payment did. The undo
         // earlier in the list frees the bill first; without it the amount would be allocated
         // twice.
         return {{{"moneyAccountId", account_id(book, "1020")},
                  {"paymentDate", "2024-03-15"},
                  {"lines", Json::array({allocated(book.id("paper"), 5'000)})}}};
       },
       "run",
       [](DrivenBook&, const Json& reply) -> std::optional<ReadCall> {
         return ReadCall{"getPaymentRun", {reply["id"]}};
       }},
      {"submitPaymentRun", [](DrivenBook& book) -> Args { return {book.id("run")}; }},
      {"producePaymentRunFile",
       [](DrivenBook& book) -> Args {
         return {book.id("run"), "kcb"};
       }},
      {"confirmPaymentRun",
       [](DrivenBook& book) -> Args {
         // The empty list of failures means that no line of the run is reported as failed. The
         // cancellation that follows therefore acts on a confirmed run, and is dated the day after
         // its payment date.
         return {{{"runId", book.id("run")},
                  {"failed", Json::array()},
                  {"confirmationReference", "FT24075XYZ"}}};
       }},
      {"cancelPaymentRun",
       [](DrivenBook& book) -> Args {
         return {book.id("run"), "2024-03-16", "Paid twice"};
       }},
      {"importRewardsBills",
       [](DrivenBook& book) -> Args {
         // The figures agree in two ways: the gross of 10,000 is 500 withheld plus 9,500 net, and
         // also 7,000 acquisition plus 3,000 service cost. The bill and its payee are joined by
         // the supplier reference "P-1", so both must carry the same one.
         return {{{"bills", Json::array({{{"externalReference", "RW-1"},
                                          {"supplierReference", "P-1"},
                                          {"date", "2024-02-29"},
                                          {"currency", "KES"},
                                          {"gross", 10'000},
                                          {"withholding", 500},
                                          {"net", 9'500},
                                          {"acquisition", 7'000},
                                          {"serviceCost", 3'000},
                                          {"memo", "February payout"}}})},
                  {"payees", Json::array({{{"supplierReference", "P-1"},
                                           {"contactId", book.id("supplier")},
                                           {"withholdingCode", "commission_resident"}}})},
                  {"acquisitionAccountId", account_id(book, "6500")},
                  {"serviceAccountId", account_id(book, "6600")}}};
       }},
  };
}

}  // namespace tavoro::db::test_support
