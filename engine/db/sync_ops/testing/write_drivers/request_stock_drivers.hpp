// Staff requests of stock: the staff issue account chosen, soap issued to
// Amina, its cost set to be recovered through payroll, the soap returned, a
// second issue undone, and a request read back in from a file.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// Drives the stock side of staff requests, with setRequestRecovery doing the groundwork: it
// creates and buys the soap, then issues some and keeps that request as "issue". The recovery and
// the return act on this request and read it back through read_issue, so they depend on that
// driver having run. soap_request builds the payload and issued_soap takes it through to issue.
inline core::Json soap_request(DrivenBook& book, double quantity) {
  return {{"kind", "stock"},
          {"employeeId", book.id("amina")},
          {"lines",
           {{{"itemId", book.id("soap")},
             {"description", "Issued to staff"},
             {"quantity", quantity},
             {"estimatedCost", 0}}}},
          {"amount", 0}};
}

// Saved, submitted and issued; its id.
inline core::Json issued_soap(DrivenBook& book, double quantity) {
  // The reply's id links the three calls, and the request is submitted before it is fulfilled.
  const core::Json saved = book.must("saveRequest", {soap_request(book, quantity)});
  book.must("submitRequest", {saved["id"]});
  book.must("fulfilRequest", {{{"requestId", saved["id"]}, {"date", "2024-03-04"}}});
  return saved["id"];
}

inline std::vector<WriteDriver> request_stock_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_issue = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"getRequest", {book.id("issue")}};
  };
  return {
      {"saveRequestSettings",
       [](DrivenBook& book) -> Args {
         return {{{"staffIssueAccountId", account_id(book, "6000")}}};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"requestSettings", {}};
       }},
      {"setRequestRecovery",
       [](DrivenBook& book) -> Args {
         // The item is kept before issued_soap is called, because soap_request looks up "soap".
         // Ten are bought a month ahead of the issues, which covers 3 here and 1 in the undo
         // driver even if nothing came back: 3 + 1 = 4.
         const Json soap = book.must("saveStockItem", {{{"name", "Soap"}}});
         book.keep("soap", soap);
         book.must("recordStockMove", {{{"itemId", soap["id"]},
                                        {"date", "2024-02-01"},
                                        {"kind", "purchase"},
                                        {"quantity", 10},
                                        {"unitCost", 120},
                                        {"paidFromAccountId", account_id(book, "1020")}}});
         book.keep("issue", issued_soap(book, 3));
         return {{{"requestId", book.id("issue")}, {"note", "Not returned"}, {"enabled", true}}};
       },
       "", read_issue},
      {"returnRequestStock",
       [](DrivenBook& book) -> Args {
         return {{{"requestId", book.id("issue")}, {"date", "2024-03-05"}}};
       },
       "", read_issue},
      {"undoRequestFulfilment",
       [](DrivenBook& book) -> Args {
         // Issues a request of its own, since "issue" has already been returned by now.
         return {{{"requestId", issued_soap(book, 1)}, {"date", "2024-03-05"}, {"note", "Oops"}}};
       }},
      {"importRequestsCsv",
       [](DrivenBook& book) -> Args {
         // The row has to match the 13 columns of the header: a blank id, four filled fields, five
         // blanks from neededBy to projectId, then the note, an empty list of lines and a blank
         // receipt.
         return {
             "id,kind,employeeId,amount,categoryAccountId,neededBy,returnBy,branchId,"
             "departmentId,projectId,note,lines,receiptAttachmentId\r\n,expense," +
             book.id("amina").get<std::string>() + ",700," +
             account_id(book, "6300").get<std::string>() + ",,,,,,Matatu fare,[],\r\n"};
       }},
  };
}

}  // namespace tavoro::db::test_support
