#include "db/base/external_ref.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoro::db {
namespace {

constexpr std::string_view kBadRef = "externalRef is 1 to 100 letters, digits or - _ . / : #";

TEST(ParseExternalRef, TrimsThenChecksTheCharacters) {
  EXPECT_EQ(*parse_external_ref(std::nullopt), std::nullopt);
  EXPECT_EQ(*parse_external_ref("  ORD-1_2.3/4:5#6 \t"), "ORD-1_2.3/4:5#6");
  EXPECT_EQ(*parse_external_ref("\u00a0shop-9\u3000"), "shop-9");  // Unicode white space
  EXPECT_EQ(*parse_external_ref(std::string(100, 'a')), std::string(100, 'a'));
  for (const std::string& bad :
       {std::string(101, 'a'), std::string("a b"), std::string(""), std::string("   "),
        std::string("caf\u00e9"), std::string("a+b"), std::string("a\x01")}) {
    EXPECT_EQ(parse_external_ref(bad).error(), core::invalid_input(kBadRef)) << bad;
  }
}

TEST(FindByExternalRef, StatementsComeFromTheFamilyTable) {
  std::vector<std::string> statements;
  const ExternalRefQuery query =
      [&](std::string_view sql,
          std::string_view reference) -> core::Result<std::optional<std::string>> {
    statements.emplace_back(sql);
    if (reference == "known") return std::string("inv-1");
    if (reference == "broken") return std::string("bad\nid");
    if (reference == "disk") return std::unexpected(core::storage_error());
    return std::nullopt;
  };
  EXPECT_EQ(*find_by_external_ref("invoice", "known", query), "inv-1");
  EXPECT_EQ(*find_by_external_ref("item", "other", query), std::nullopt);
  EXPECT_EQ(find_by_external_ref("bill", "broken", query).error().message,
            "Identifier must contain 1 to 256 printable characters");
  EXPECT_EQ(find_by_external_ref("payment", "disk", query).error().code, "STORAGE_ERROR");
  EXPECT_EQ(statements,
            (std::vector<std::string>{"SELECT id FROM invoices WHERE external_ref=?",
                                      "SELECT id FROM stock_items WHERE external_ref=?",
                                      "SELECT id FROM bills WHERE external_ref=?",
                                      "SELECT id FROM invoice_payments WHERE external_ref=?"}));
  for (std::string_view family : {"supplierPayment", "Invoice", "invoices", ""}) {
    EXPECT_EQ(find_by_external_ref(family, "known", query).error(),
              core::invalid_input("Unknown reference family"));
  }
  EXPECT_EQ(statements.size(), 4u);  // no statement for an unknown family
}

TEST(ExternalRefTable, SixFamiliesEachWithItsOwnStatement) {
  const std::vector<std::pair<std::string_view, std::string_view>> families = {
      {"bill", "bills"},       {"contact", "contacts"}, {"creditNote", "credit_notes"},
      {"invoice", "invoices"}, {"item", "stock_items"}, {"payment", "invoice_payments"}};
  for (const auto& [family, table] : families) {
    EXPECT_EQ(external_ref_table(family), table);
    EXPECT_EQ(*external_ref_query(family),
              "SELECT id FROM " + std::string(table) + " WHERE external_ref=?");
  }
  EXPECT_EQ(external_ref_table("stock"), std::nullopt);
}

}  // namespace
}  // namespace tavoro::db
