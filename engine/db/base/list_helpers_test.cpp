/*
 * Runs the two list templates over small local types, with plain functions and lambdas in place of
 * the store and the domain loaders. Ids such as "gone" and "c-gone" make a loader fail, so the
 * results show which elements were loaded and which error ended a list.
 */
#include "db/base/list_helpers.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::db {
namespace {

struct PayRun {
  std::string id;
  bool operator==(const PayRun&) const = default;
};

using Row = std::map<std::string, std::string>;  // stands in for a row of the store

std::optional<std::string> row_id(const Row& row) {
  const auto id = row.find("id");
  if (id == row.end()) return std::nullopt;
  return id->second;
}

core::Result<PayRun> load_run(const std::string& id) {
  if (id == "gone") return std::unexpected(core::not_found("Payroll run not found"));
  return PayRun{id};
}

TEST(ListHelpers, PayrollRunsInRowOrderUntilTheFirstFailure) {
  const std::vector<Row> rows{{{"id", "r-2"}}, {{"id", "r-1"}}};
  // The rows are const, so std::span deduces a span of const Row, the form the template's
  // parameter needs to match.
  EXPECT_EQ(payroll_run_id_field(std::span(rows), row_id, load_run),
            (std::vector<PayRun>{{"r-2"}, {"r-1"}}));

  // The last row has no id, yet the error is the loader's: the list ended at the second row.
  const std::vector<Row> unknown{{{"id", "r-1"}}, {{"id", "gone"}}, {{"other", "x"}}};
  EXPECT_EQ(payroll_run_id_field(std::span(unknown), row_id, load_run).error(),
            core::not_found("Payroll run not found"));
  // Here the row without an id comes first, so its storage error wins over the loader's.
  const std::vector<Row> missing{{{"other", "x"}}, {{"id", "gone"}}};
  EXPECT_EQ(payroll_run_id_field(std::span(missing), row_id, load_run).error().code,
            "STORAGE_ERROR");
}

struct Invoice {
  std::string number;
  std::string status;
  core::Amount outstanding = 0;
  std::string customer;
};

TEST(ListHelpers, OpenInvoicesWithTheirCustomers) {
  // Every invoice that must be skipped names "c-gone", so asking for its customer would fail the
  // whole list.
  const std::vector<Invoice> invoices{
      {"1", "issued", 100, "c-1"},   {"2", "partially_paid", 1, "c-2"},
      {"3", "issued", 0, "c-gone"},  {"4", "paid", 0, "c-gone"},
      {"5", "draft", 100, "c-gone"}, {"6", "partially_paid", -5, "c-gone"},
  };
  const auto facts = [](const Invoice& invoice) {
    // The facts hold views into the invoice's strings, which is why the lambda takes it by
    // reference.
    return OpenInvoiceFacts{invoice.status, invoice.outstanding, invoice.customer};
  };
  const auto get_contact = [](std::string_view id) -> core::Result<std::string> {
    if (id == "c-gone") return std::unexpected(core::not_found("Contact not found"));
    return "Customer " + std::string(id);
  };
  const auto candidates = open_invoice_candidates(std::span(invoices), facts, get_contact);
  ASSERT_TRUE(candidates);
  ASSERT_EQ(candidates->size(), 2U);
  EXPECT_EQ((*candidates)[0].invoice.number, "1");
  EXPECT_EQ((*candidates)[1].customer, "Customer c-2");

  // The same customer on an invoice that is open does get loaded, and its failure ends the list.
  const std::vector<Invoice> lost{{"7", "issued", 10, "c-gone"}};
  EXPECT_EQ(open_invoice_candidates(std::span(lost), facts, get_contact).error(),
            core::not_found("Contact not found"));
}

}  // namespace
}  // namespace tavoro::db
