// Records read in from files: a new hire, a day's attendance, Amina's
// opening leave, a supplier's bank details, and every bill's lines as drafts.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// The files are passed as text built here, with Amina's and the supplier's ids written into the
// rows, so both must have been kept by earlier drivers.
inline std::vector<WriteDriver> csv_import_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"importEmployeesCsv",
       [](DrivenBook&) -> Args { return {"name,startDate\nWanjiku,2024-01-02"}; }},
      {"importAttendanceCsv",
       [](DrivenBook& book) -> Args {
         // The "Staff No" column is given Amina's record id. The row ends in two empty fields, so
         // Hours and Notes are present but blank.
         return {{{"text", "Staff No,Date,Mark,Hours,Notes\n" +
                               book.id("amina").get<std::string>() + ",2024-03-04,present,,\n"}}};
       }},
      {"importOpeningLeaveCsv",
       [](DrivenBook& book) -> Args {
         // The row leaves its "As at" column empty, so the date comes with the call, in asAt.
         // Lines end in CRLF here and in plain LF in the attendance file.
         return {{{"text", "Staff No,Leave-Type,Balance,As at\r\n" +
                               book.id("amina").get<std::string>() + ",ke.annual,3,\r\n"},
                  {"asAt", "2025-01-01"}}};
       }},
      {"importSupplierPaymentDetailsCsv",
       [](DrivenBook& book) -> Args {
         // Nine columns, the last three blank: a bank transfer fills in the bank fields and leaves
         // paybill, till and accountReference empty.
         return {
             "contactId,method,bank,branch,account,accountName,paybill,till,"
             "accountReference\r\n" +
             book.id("supplier").get<std::string>() +
             ",bank_transfer,KCB,Moi Avenue,001,Duka Supplies,,,\r\n"};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"supplierPaymentDetails", {book.id("supplier")}};
       }},
      {"importPurchaseLines",
       [](DrivenBook& book) -> Args {
         // Feeds the book's own export straight back in, so the bills made by earlier drivers
         // supply the rows.
         return {book.must("exportPurchaseLines", {false}), false};
       }},
  };
}

}  // namespace tavoro::db::test_support
