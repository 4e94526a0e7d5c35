// The customer of an invoice made through createInvoice: the contact it finds or
// makes, and the name it prints.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/sales/contacts/contacts.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class InvoiceCustomerTest : public test_support::SalesTest {};

TEST_F(InvoiceCustomerTest, ATypedNameOfASupplierInAnotherCaseInvoicesThatContactAsBoth) {
  const std::vector<Json> supplier_args = {{{"kind", "supplier"}, {"name", "Mama Mboga"}}};
  const auto supplier = dispatch(books(), "upsertContact", supplier_args);
  ASSERT_TRUE(supplier) << supplier.error().message;

  Json input = invoice_input(Json::array({line(1'000)}));
  input["customerName"] = " MAMA mboga ";
  const Json invoice = created(input);
  EXPECT_EQ(invoice["contactId"], (*supplier)["id"]);
  EXPECT_EQ(invoice["customerName"], "MAMA mboga");
  EXPECT_EQ(get_contact(books(), (*supplier)["id"].get<std::string>())->kind, ContactKind::Both);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 1);
}

}  // namespace
}  // namespace tavoro::db
