// Writes driven late, on what the book holds by then: money moved between two
// accounts, a credit note issued, the recruitment and compliance records, the
// bank statement's closing balance, Amina's own reading of a new policy, her
// leave cut short, and Achieng's exit started, changed, cleared and cancelled.
#pragma once

#include <string>
#include <vector>

#include "db/assets/testing/asset_fixture.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/bank_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/hr_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/sales_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/self_service_drivers.hpp"

namespace tavoro::db::test_support {

// A count of the salt at the Nairobi shop.
inline core::Json salt_count(DrivenBook& book, double quantity) {
  // Only builds the input; the caller decides what is done with it. The requestStockMove entry
  // drives a count of 5, and the discard entry after it asks for a count of 4 that is held and
  // then dropped.
  return {{"itemId", book.id("salt")},
          {"locationId", book.id("branch")},
          {"date", "2024-03-03"},
          {"kind", "count"},
          {"quantity", quantity}};
}

// Entries lean on the ones before them, so their order matters: updateExit keeps "leaver", which
// completeClearanceItem and cancelExit then look up. Names such as "march", "plan", "customer" and
// "replaced" are kept by no entry here, so the book must hold them before this list is driven.
inline std::vector<WriteDriver> late_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"transferMoney",
       [](DrivenBook& book) -> Args {
         // Accounts are looked up by code and passed by id, so both 1020 and 1000 must be in the
         // book's chart.
         return {{{"fromAccountId", account_id(book, "1020")},
                  {"toAccountId", account_id(book, "1000")},
                  {"amount", 5'000},
                  {"date", "2024-03-01"}}};
       }},
      {"issueCreditNote",
       [](DrivenBook& book) -> Args { return {half_returned(book, "2024-03-02")}; }},
      {"saveRecruitmentSettings",
       [](DrivenBook&) -> Args {
         return {{{"retentionMonths", 12}}};
       }},
      {"saveComplianceRecord",
       [](DrivenBook&) -> Args {
         return {{{"kind", "wiba"},
                  {"provider", "Jubilee"},
                  {"archived", false},
                  {"expiresOn", "2026-12-31"}}};
       }},
      {"setStatementBalances",
       [](DrivenBook& book) -> Args {
         // The statement's id is found through one of its lines, so a line described as KPLC
         // PREPAID must have been imported earlier. LIMIT 1 keeps the answer to one row should the
         // description occur more than once.
         return {{{"statementId", book.text("SELECT statement_id FROM statement_lines WHERE "
                                            "description='KPLC PREPAID' LIMIT 1")},
                  {"closingBalance", 1'000}}};
       }},
      {"acknowledgePolicy",
       [](DrivenBook& book) -> Args {
         return {policy_for_amina(book, "handbook", "Cash rules", "Count the till twice.")};
       }},
      {"shortenLeave",
       [](DrivenBook& book) -> Args {
         // There must be leave on record before it can be cut short, so Monday 16 to Friday 20
         // March is recorded first.
         const Json taken =
             book.must("recordLeave",
                       {leave_of(book.id("amina"), "lt:ke.annual", "2026-03-16", "2026-03-20")});
         // The new end lies inside the recorded leave: ending on the 18th leaves three of the five
         // days and gives back the 19th and 20th.
         return {{{"id", taken["id"]}, {"actualEndDate", "2026-03-18"}, {"note", "Back early"}}};
       }},
      {"updateExit",
       [](DrivenBook& book) -> Args {
         // No name is kept for Achieng in this list, so she is found by the name inside her stored
         // JSON.
         const std::string achieng =
             book.text("SELECT id FROM employees WHERE json_extract(data_json,'$.name')='Achieng'");
         // The exit is started while the arguments are prepared, and kept so that this entry and
         // the next two work on the same one.
         book.keep("leaver", book.must("startExit",
                                       {worked_resignation(achieng, "2026-03-20", "2026-04-17")}));
         // The first date stays at 20 March and the second moves from 17 to 24 April, so the
         // update has a real difference to carry.
         return {{{"id", book.id("leaver")},
                  {"input", worked_resignation(achieng, "2026-03-20", "2026-04-24")}}};
       },
       "changed"},
      {"completeClearanceItem",
       [](DrivenBook& book) -> Args {
         // The item comes from the exit as updateExit left it, under the name "changed" given in
         // that entry. The exit must have at least one clearance item for index 0 to find.
         return {{{"exitId", book.id("leaver")},
                  {"itemId", book.kept("changed")["clearance"][0]["id"]},
                  {"note", "Returned"}}};
       }},
      {"cancelExit",
       [](DrivenBook& book) -> Args {
         // This has to follow the update and the clearance, since both need the exit that is
         // cancelled here.
         return {{{"id", book.id("leaver")}, {"note", "Stays on"}}};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         // The write's own result is not used; the exit is read back by its kept id.
         return ReadCall{"getExit", {book.id("leaver")}};
       }},
      {"importDimensionsCsv",
       [](DrivenBook&) -> Args {
         // The header names six columns and the row fills them in that order. The row opens with a
         // comma, so its id is left blank, and project, P1 and Shopfit fall under kind, code and
         // name.
         return {"id,kind,code,name,archived,isDefault\n,project,P1,Shopfit,false,false\n"};
       }},
      {"importStockItems",
       [](DrivenBook&) -> Args {
         return {{{"date", "2024-03-01"}, {"items", Json::array({{{"name", "Sugar"}}})}}};
       }},
      {"budgetImportCsv",
       [](DrivenBook& book) -> Args {
         // The text is imported into a second budget for the same year, made here without figures
         // of its own.
         const Json copy = book.must("createBudget", {{{"name", "Plan 2026 B"}, {"year", 2026}}});
         // Taking the CSV from the book's own export keeps it in step with the columns the export
         // writes.
         const Json csv = book.must("budgetExportCsv", {book.id("plan")});
         // The id is the copy's, so the budget kept as "plan" is only read from.
         return {{{"id", copy["id"]}, {"csv", csv}}};
       }},
      {"restoreRules",
       [](DrivenBook& book) -> Args {
         // The rule is deleted first so that restoring it changes something.
         book.must("deleteRule", {"ke.water"});
         // The raw string runs over two lines; JSON ignores white space between its tokens, so the
         // break does not alter the rule.
         return {core::parse_json(R"([{"id":"ke.water","priority":20,
             "match":{"descriptionIncludes":["water"]},"target":{"accountCode":"6210"}}])")};
       }},
      {"submitPayrollRun",
       [](DrivenBook& book) -> Args {
         // The run is the one kept as "march" by the addPayrollEmployees entry in more_drivers, so
         // that list has to be driven before this one.
         return {book.id("march"), "ann"};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"payrollRun", {book.id("march")}};
       }},
      {"seedAssetClasses",
       [](DrivenBook& book) -> Args {
         // The lambda turns account codes into this book's ids. It holds the book by reference, so
         // it must not outlive this call.
         return {asset_class_json([&book](std::string_view code) { return account_id(book, code); },
                                  "Template", "straight_line", 60, 0, 500)};
       }},
      {"patchPurchaseEvidence",
       [](DrivenBook& book) -> Args {
         return {book.kept("replaced")["entryId"], {{"supplierPhone", "+254711000000"}}};
       }},
      {"matchStatementLine",
       [](DrivenBook& book) -> Args {
         // The invoice is made before the bank line that pays it, because the match needs the ids
         // of both.
         const Json invoice = book.must("createInvoice", {{{"contactId", book.id("customer")},
                                                           {"issueDate", "2024-02-20"},
                                                           {"dueDate", "2024-03-20"},
                                                           {"lines", {sold_line(1'000)}}}});
         // The line's 1,160 is the 1,000 sold plus 16 percent, 160, and it is dated a day after
         // the invoice.
         book.must("importStatement",
                   {{{"lines", Json::array({bank_line("2024-02-21", "Wanjiru pays", 1'160)})},
                     {"moneyAccountId", account_id(book, "1020")},
                     {"sourceFileName", "kcb-february-2.csv"}}});
         // The line is found by its description, so that text must stay the same here and in the
         // import above.
         return {{{"lineId", line_id(book, "Wanjiru pays")}, {"invoiceId", invoice["id"]}}};
       }},
      {"recordCustomerWithholding",
       [](DrivenBook& book) -> Args {
         // A fresh invoice is used, as the one in the entry above has been matched to its payment.
         const Json invoice = book.must("createInvoice", {{{"contactId", book.id("customer")},
                                                           {"issueDate", "2024-02-22"},
                                                           {"dueDate", "2024-03-22"},
                                                           {"lines", {sold_line(1'000)}}}});
         // The cash is 1,140, which is 20 short of the 1,160 paid for the same sale line above.
         // That 20 is 2 percent of the taxable 1,000 and is what the certificate stands for.
         return {{{"invoiceId", invoice["id"]},
                  {"date", "2024-02-28"},
                  {"moneyAccountId", account_id(book, "1020")},
                  {"cash", 1'140},
                  {"taxable", 1'000},
                  {"certificateNumber", "KRAWHT0001"},
                  {"requestKey", "settle-1"}}};
       }},
      {"requestStockMove", [](DrivenBook& book) -> Args { return {salt_count(book, 5)}; }},
      {"discardStockAdjustmentRequest",
       [](DrivenBook& book) -> Args {
         // The policy starts at an amount of 0 and asks for an Owner, so the small count requested
         // next is held instead of being recorded.
         const Json policy =
             book.must("saveApprovalPolicy",
                       {{{"docKind", "stock_adjustment"},
                         {"minAmount", 0},
                         {"steps", Json::array({{{"kind", "role"}, {"id", "Owner"}}})}}});
         const Json held = book.must("requestStockMove", {salt_count(book, 4)});
         // The policy goes once the request is held, so that it does not also catch stock writes
         // in later entries.
         book.must("deleteApprovalPolicy", {policy["id"]});
         return {held["id"]};
       }},
      {"writeOffBatch",
       [](DrivenBook& book) -> Args {
         // Batches must be tracked on the item before a purchase can name a batch and an expiry
         // date.
         const Json milk = book.must("saveStockItem", {{{"name", "Milk"}, {"trackBatches", true}}});
         // The purchase brings in 2.5 at 100 each, 250 in all, paid from account 1020. It expires
         // on 25 February, five days before the write-off date of 1 March.
         book.must("recordStockMove", {{{"itemId", milk["id"]},
                                        {"date", "2024-02-20"},
                                        {"kind", "purchase"},
                                        {"quantity", 2.5},
                                        {"unitCost", 100},
                                        {"batchNo", "A"},
                                        {"expiryDate", "2024-02-25"},
                                        {"paidFromAccountId", account_id(book, "1020")}}});
         // The batch's id is looked up by its number, which works as long as no other item in the
         // book has a batch A.
         return {{{"batchId", book.text("SELECT id FROM stock_batches WHERE batch_no='A'")},
                  {"date", "2024-03-01"}}};
       }},
  };
}

}  // namespace tavoro::db::test_support
