/*
 * Covers the text rule of parse_external_ref and the order of work in find_by_external_ref. The
 * look-up used here is a stub that notes each family it is asked for and picks its answer from the
 * reference, so one list shows both what was asked and what was held back.
 */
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
  // One character over the limit, an inner space that trimming leaves alone, two texts that trim
  // to nothing, then a non-ASCII letter, a sign outside the set and a control character.
  for (const std::string& bad :
       {std::string(101, 'a'), std::string("a b"), std::string(""), std::string("   "),
        std::string("caf\u00e9"), std::string("a+b"), std::string("a\x01")}) {
    EXPECT_EQ(parse_external_ref(bad).error(), core::invalid_input(kBadRef)) << bad;
  }
}

TEST(FindByExternalRef, AsksTheFamilysLookUpAndChecksTheId) {
  std::vector<std::string> asked;
  const ExternalRefLookup look_up =
      [&](std::string_view family,
          std::string_view reference) -> core::Result<std::optional<std::string>> {
    asked.emplace_back(family);
    if (reference == "known") return std::string("inv-1");
    // The line break makes this id fail the identifier check after the look-up itself has
    // succeeded.
    if (reference == "broken") return std::string("bad\nid");
    if (reference == "disk") return std::unexpected(core::storage_error());
    return std::nullopt;
  };
  EXPECT_EQ(*find_by_external_ref("invoice", "known", look_up), "inv-1");
  EXPECT_EQ(*find_by_external_ref("item", "other", look_up), std::nullopt);
  EXPECT_EQ(find_by_external_ref("bill", "broken", look_up).error().message,
            "Identifier must contain 1 to 256 printable characters");
  EXPECT_EQ(find_by_external_ref("payment", "disk", look_up).error().code, "STORAGE_ERROR");
  EXPECT_EQ(asked, (std::vector<std::string>{"invoice", "item", "bill", "payment"}));
  // A longer name, another case, a plural and an empty text: near matches are refused too.
  for (std::string_view family : {"supplierPayment", "Invoice", "invoices", ""}) {
    EXPECT_EQ(find_by_external_ref(family, "known", look_up).error(),
              core::invalid_input("Unknown reference family"));
  }
  EXPECT_EQ(asked.size(), 4u);  // an unknown family is never asked
}

}  // namespace
}  // namespace tavoro::db
