// eTIMS documents: a sale queued for KRA to sign, refused and discarded, a
// second queued and signed, and an item mapped and given its KRA code.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/sales_drivers.hpp"
#include "db/tax/outbox/testing/outbox_fixture.hpp"

namespace tavoro::db::test_support {

// A new invoice to the customer, queued as a sale to sign.
inline core::Json etims_sale(DrivenBook& book, std::string_view date) {
  // Each call makes its own invoice, so no two documents share one. It needs a record kept as
  // "customer" by an earlier driver; without one, book.id gives null and contactId goes out empty.
  const core::Json invoice = book.must("createInvoice", {{{"contactId", book.id("customer")},
                                                          {"issueDate", date},
                                                          {"dueDate", "2024-03-30"},
                                                          {"lines", {sold_line(1'000)}}}});
  // The ref, subtotal and tax are copied from the invoice reply, so the document agrees with
  // whatever number and totals the book worked out.
  return {{"kind", "sale"},
          {"invoiceId", invoice["id"]},
          {"ref", invoice["number"]},
          {"payload", core::Json::object()},
          {"subtotal", invoice["subtotal"]},
          {"tax", invoice["tax"]}};
}

// The entries rely on running in list order: etimsEnqueue keeps its reply as "refused", which
// etimsUpdateDoc and then etimsDiscardDoc look up.
inline std::vector<WriteDriver> etims_doc_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"etimsEnqueue", [](DrivenBook& book) -> Args { return {etims_sale(book, "2024-03-02")}; },
       "refused"},
      {"etimsUpdateDoc",
       [](DrivenBook& book) -> Args {
         return {book.id("refused"), {{"state", "FAILED"}, {"error", "Rejected"}}};
       }},
      {"etimsDiscardDoc", [](DrivenBook& book) -> Args { return {book.id("refused")}; }},
      {"etimsCompleteDoc",
       [](DrivenBook& book) -> Args {
         // By now "refused" has been discarded, so a second sale is queued here to be signed. Its
         // id is used at once and kept under no name.
         const Json doc = book.must("etimsEnqueue", {etims_sale(book, "2024-03-03")});
         return {doc["id"], {{"signed", fixture_signature("KRACU-7")}}};
       }},
      {"etimsSaveItems",
       [](DrivenBook&) -> Args {
         // The key "maize flour" is what etimsSetItemCode names below, so the two must stay the
         // same.
         return {Json::array({{{"key", "maize flour"},
                               {"name", "Maize Flour"},
                               {"itemClassCode", "5010"},
                               {"packagingUnit", "BG"},
                               {"quantityUnit", "KG"},
                               {"taxType", "B"}}})};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"etimsItems", {}};
       }},
      {"etimsSetItemCode",
       [](DrivenBook&) -> Args {
         return {"maize flour", "KE2BGKG0000001"};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"etimsItems", {}};
       }},
  };
}

}  // namespace tavoro::db::test_support
