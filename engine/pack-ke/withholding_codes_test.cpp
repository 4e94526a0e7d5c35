/*
 * Checks the shape of the whole code list, the pairing of its income rows, and lookup by id. The
 * first test walks the list in pairs and the second compares chosen rates and flags.
 */
#include "pack-ke/withholding_codes.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

namespace tavoro::pack_ke {
namespace {

TEST(WithholdingCodes, VatFirstThenAResidentAndANonResidentRowPerCategory) {
  const std::vector<WhtCode> codes = ke_withholding_codes();
  ASSERT_EQ(codes.size(), 25u);
  // Both sides are dumped from parsed values, so the line breaks in the literal don't count.
  EXPECT_EQ(serialize_wht_code(codes[0]).dump(),
            core::parse_json(R"({"id":"vat","name":"VAT withheld by appointed agents",
              "kind":"vat","resident":true,"rateBps":200,"verified":true,
              "source":"https://www.kra.go.ke/helping-tax-payers/faqs/faqs-vat-withholding-tax",
              "note":"Taxable value excluding VAT; exclude exempt and zero-rated supplies. Appointment required."})")
                .dump());
  std::set<std::string> ids;
  // Starts past the VAT code and steps by pairs. The size assertion above keeps i + 1 in range:
  // the last pass has i = 23 and reads 24.
  for (std::size_t i = 1; i < codes.size(); i += 2) {
    const WhtCode& resident = codes[i];
    const WhtCode& nonresident = codes[i + 1];
    EXPECT_EQ(resident.kind, WhtKind::Income);
    EXPECT_TRUE(resident.resident);
    EXPECT_FALSE(nonresident.resident);
    // Cuts nine characters, so "professional_resident" leaves "professional", from which both ids
    // are rebuilt.
    const std::string key =
        resident.id.substr(0, resident.id.size() - std::string("_resident").size());
    EXPECT_EQ(resident.id, key + "_resident");
    EXPECT_EQ(nonresident.id, key + "_nonresident");
    // The suffix " (non-resident)" is 15 characters long, counting the leading space.
    EXPECT_EQ(nonresident.name.substr(nonresident.name.size() - 15), " (non-resident)");
    EXPECT_EQ(resident.verified, nonresident.verified) << key;
    EXPECT_EQ(resident.note, nonresident.note) << key;
    // Comparing two booleans checks both directions: an unconfirmed rate has the cautionary note,
    // and a confirmed one doesn't.
    EXPECT_EQ(resident.note.starts_with("KRA guidance differs"), !resident.verified) << key;
  }
  // Ids must be unique because lookup stops at the first match and would hide a later duplicate.
  for (const WhtCode& code : codes) EXPECT_TRUE(ids.insert(code.id).second) << code.id;
  EXPECT_EQ(codes[1].id, "professional_resident");
  EXPECT_EQ(codes[1].name, "Professional fees (resident)");
  EXPECT_EQ(codes[24].id, "insurance_commission_nonresident");
}

TEST(WithholdingCodes, FindsByTheExactId) {
  struct Case {
    std::string_view id;
    std::int32_t rate_bps;
    bool resident;
    bool verified;
  };
  for (const Case& c :
       {Case{"vat", 200, true, true}, Case{"interest_nonresident", 1500, false, true},
        Case{"contractual_resident", 300, true, true},
        Case{"residential_rent_nonresident", 3000, false, true},
        Case{"commercial_rent_resident", 1000, true, false},
        Case{"dividend_nonresident", 1500, false, false}}) {
    const std::optional<WhtCode> code = find_withholding_code(c.id);
    ASSERT_TRUE(code) << c.id;
    EXPECT_EQ(code->rate_bps, c.rate_bps) << c.id;
    EXPECT_EQ(code->resident, c.resident) << c.id;
    EXPECT_EQ(code->verified, c.verified) << c.id;
  }
  // Near misses: wrong case, a category key with no residency suffix, a trailing space and empty
  // text.
  for (std::string_view absent : {"VAT", "professional", "vat ", "", "Interest_resident"}) {
    EXPECT_FALSE(find_withholding_code(absent)) << absent;
  }
}

}  // namespace
}  // namespace tavoro::pack_ke
