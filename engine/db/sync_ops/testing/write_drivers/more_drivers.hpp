// The second pass over the books, purchases and payroll: an order closed short
// and a receipt undone, the matching tolerances, a receipt filed to an entry
// and another deleted, an AI suggestion on a statement line, taxes reviewed,
// March's run drafted for Amina, Achieng added and removed, a line edited and
// the pay date moved, the payroll settings.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/bank_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/payroll_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/purchases_drivers.hpp"

namespace tavoro::db::test_support {

// Takes an order through its steps in the order they depend on, creation, approval and sending, so
// that callers start with one the supplier has. The book must already hold "supplier".
inline core::Json sent_order(DrivenBook& book, double quantity) {
  const core::Json order =
      book.must("createPurchaseOrder",
                {{{"contactId", book.id("supplier")},
                  {"date", "2024-02-12"},
                  {"lines", core::Json::array({bought_line(book, "6500", 300, quantity)})}}});
  book.must("approvePurchaseOrder", {order["id"]});
  // The order as it stands after sending is returned; undoGoodsReceipt takes the line's id from
  // it.
  return book.must("sendPurchaseOrder", {order["id"]});
}

// Returns a copy of the first line whose employee id matches, or a null value when the run has
// none. The callers below count on the employee being in the run.
inline core::Json line_of_employee(const core::Json& run, const core::Json& employee) {
  for (const core::Json& line : run["lines"]) {
    if (line["employee"]["id"] == employee) return line;
  }
  return core::Json();
}

inline std::vector<WriteDriver> more_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  // Shared by the four entries that work on March's run. The id is looked up when the read is
  // made, not when the list is built, because "march" is kept only once addPayrollEmployees has
  // been prepared.
  const auto read_march = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"payrollRun", {book.id("march")}};
  };
  return {
      {"closePurchaseOrder",
       [](DrivenBook& book) -> Args {
         // Nothing has been received against this order, so all 4 are still open when it is
         // closed.
         return {sent_order(book, 4)["id"], false, "Supplier ran out"};
       }},
      {"undoGoodsReceipt",
       [](DrivenBook& book) -> Args {
         // The order is for 2 and the receipt takes in both, so undoing it leaves the order with
         // nothing received.
         const Json order = sent_order(book, 2);
         const Json receipt = book.must(
             "receivePurchaseOrder",
             {{{"poId", order["id"]},
               {"date", "2024-02-13"},
               {"lines",
                Json::array({{{"poLineId", order["lines"][0]["id"]}, {"quantity", 2}}})}}});
         // The receipt is undone as of 14 February, the day after the goods came in.
         return {receipt["id"], "2024-02-14", "Wrong delivery"};
       }},
      {"setPurchaseMatchSettings",
       [](DrivenBook&) -> Args {
         return {{{"quantityTolerance", 2.5}, {"priceToleranceBps", 0}}};
       }},
      {"linkAttachment",
       [](DrivenBook& book) -> Args {
         // The file is added first, unattached, so that linking it to the entry kept as "power" is
         // the driven write.
         const Json scan =
             book.must("addAttachment", {{{"mime", "image/png"}, {"bytes", {137, 80, 78, 71, 1}}}});
         return {scan["id"], book.id("power")};
       }},
      {"deleteAttachment",
       [](DrivenBook& book) -> Args {
         // The last byte differs from that of the file linked above, so the two attachments do not
         // have the same content.
         const Json scan =
             book.must("addAttachment", {{{"mime", "image/png"}, {"bytes", {137, 80, 78, 71, 2}}}});
         return {scan["id"]};
       }},
      {"suggestAccount",
       [](DrivenBook& book) -> Args {
         // The method takes a list of line ids, even for a single line, and the statement with
         // that line must have been imported already.
         return {Json::array({line_id(book, "NAIVAS SUPERMARKET")}), account_id(book, "6300"),
                 "ai"};
       }},
      {"markTaxesReviewed",
       [](DrivenBook&) -> Args {
         return {"2024-01-31", true};
       }},
      {"savePayrollSettings",
       [](DrivenBook&) -> Args {
         // The 260 daily periods are five days in each of the 52 weeks. These settings are saved
         // before March's run is created in the next entry.
         return {{{"approvalRequired", true},
                  {"mappings", Json::object()},
                  {"weeklyPeriods", 52},
                  {"dailyPeriods", 260},
                  {"shortRunBasis", "perPeriod"},
                  {"postOn", "payDate"}}};
       }},
      {"addPayrollEmployees",
       [](DrivenBook& book) -> Args {
         // The run is drafted for Amina alone, so that adding Achieng changes it. Keeping it here
         // gives every later entry on March's run its id.
         Json run = month_run("2026-03", "2026-03-27");
         run["employeeIds"] = Json::array({book.id("amina")});
         book.keep("march", book.must("createPayrollRun", {run}));
         return {book.id("march"),
                 Json::array({book.text("SELECT id FROM employees WHERE "
                                        "json_extract(data_json,'$.name')='Achieng'")})};
       },
       "", read_march},
      {"removePayrollLine",
       [](DrivenBook& book) -> Args {
         // The run is read afresh, because Achieng's line, and so its id, exists only since the
         // entry above.
         const Json run = book.must("payrollRun", {book.id("march")});
         const std::string achieng =
             book.text("SELECT id FROM employees WHERE json_extract(data_json,'$.name')='Achieng'");
         return {line_of_employee(run, achieng)["id"]};
       },
       "", read_march},
      {"updatePayrollLine",
       [](DrivenBook& book) -> Args {
         const Json line =
             line_of_employee(book.must("payrollRun", {book.id("march")}), book.id("amina"));
         // The edit starts from the line's current input, so the fields not set here go back as
         // they were.
         Json input = line["input"];
         // The amount is in hundredths, as its digit marks show: 3,300,000 stands for 33,000.00.
         input["basicPay"] = 33'000'00;
         input["hrNote"] = "Promoted on 1 March";
         return {line["id"], input};
       },
       "", read_march},
      {"updatePayrollDate",
       [](DrivenBook& book) -> Args {
         // Moves the pay date from the 27 March the run was created with to the 30th, within the
         // same month.
         return {book.id("march"), "2026-03-30"};
       },
       "", read_march},
  };
}

}  // namespace tavoro::db::test_support
