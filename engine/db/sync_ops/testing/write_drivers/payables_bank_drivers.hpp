// Payables against the bank: a withheld-on bill put in a draft payment run
// that is then changed, paid in part from its statement line, the
// withholding certificate's iTax number filed, and a journal line matched to
// a statement line and unmatched again.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/bank_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/purchases_drivers.hpp"

namespace tavoro::db::test_support {

// Builds drivers that depend on their order in the list: the first makes and issues the bill kept
// as "advice", and the next two pay it and file its certificate by that name. Each argument
// function also makes the set-up calls its method needs, so that state is in place just before the
// driven call. The supplier must already be kept under "supplier", as nothing in this list makes
// one. The statement imported for the payment also carries the line that the last driver matches
// and unmatches.
inline std::vector<WriteDriver> payables_bank_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_bill = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"getBill", {book.id("advice")}};
  };
  return {
      {"updatePaymentRun",
       [](DrivenBook& book) -> Args {
         book.keep("advice",
                   book.must("createBill",
                             {{{"contactId", book.id("supplier")},
                               {"issueDate", "2026-03-02"},
                               {"supplierNumber", "MS-620"},
                               {"lines", Json::array({bought_line(book, "6000", 20'000)})}}}));
         // The elections go on before the bill is issued, so keep these two calls in this order.
         // Line index 0 is the bill's single line.
         book.must("setBillWithholding",
                   {{{"billId", book.id("advice")},
                     {"elections", Json::array({{{"code", "professional_resident"},
                                                 {"lineIndex", 0},
                                                 {"amountOverride", nullptr},
                                                 {"note", "Advice on the shop fit"}}})}}});
         book.must("issueBill", {book.id("advice")});
         const Json run = book.must(
             "createPaymentRun", {{{"moneyAccountId", account_id(book, "1020")},
                                   {"paymentDate", "2026-03-25"},
                                   {"lines", Json::array({allocated(book.id("advice"), 2'000)})}}});
         book.keep("march run", run);
         // The new values differ from the run as created in three ways that reading it can show:
         // the date moves from 25 to 26 March, a note is added, and the bill's allocation goes
         // from 2,000 to 3,000.
         return {run["id"],
                 {{"moneyAccountId", account_id(book, "1020")},
                  {"paymentDate", "2026-03-26"},
                  {"note", "March suppliers"},
                  {"lines", Json::array({allocated(book.id("advice"), 3'000)})}}};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"getPaymentRun", {book.id("march run")}};
       }},
      {"payBillFromLine",
       [](DrivenBook& book) -> Args {
         // Both lines are imported at once, money out as a negative amount and money in as a
         // positive one. The 5,000 is well under the bill's line of 20,000, so the payment is a
         // partial one; the 4,400 is left for unmatchBookLine.
         book.must("importStatement",
                   {{{"lines", Json::array({bank_line("2026-03-05", "Mombasa Stationers", -5'000),
                                            bank_line("2026-03-06", "Cash sale 44", 4'400)})},
                     {"moneyAccountId", account_id(book, "1020")},
                     {"sourceFileName", "kcb-march.csv"}}});
         return {{{"lineId", line_id(book, "Mombasa Stationers")},
                  {"contactId", book.id("supplier")},
                  {"billIds", Json::array({book.id("advice")})}}};
       },
       "", read_bill},
      {"fileWithholdingCertificate",
       [](DrivenBook& book) -> Args {
         // No reply kept in this list holds the certificate's id, so it is looked up by bill and
         // kind.
         return {book.text("SELECT id FROM withholding_certificates WHERE bill_id='" +
                           book.id("advice").get<std::string>() + "' AND kind='income'"),
                 "WHT-2026-03"};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"withholdingCertificates", {}};
       }},
      {"unmatchBookLine",
       [](DrivenBook& book) -> Args {
         const Json sale =
             book.must("postEntry", {journal_of("2026-03-06", account_id(book, "1020"),
                                                account_id(book, "4000"), 4'400)})["id"];
         book.must(
             "createMatchGroup",
             {{{"items", Json::array({{{"statementLineId", line_id(book, "Cash sale 44")},
                                       {"amount", 4'400}},
                                      {{"entryId", sale}, {"lineNo", 1}, {"amount", 4'400}}})}}});
         return {sale, 1, "Matched to the wrong sale"};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"listStatementLines", {}};
       }},
  };
}

}  // namespace tavoro::db::test_support
