/*
 * Checks the company record from its stored JSON text up to the replies of the company and
 * updateCompany methods. The record cases start from a book without a company and write the meta
 * value themselves, while the update cases start from the fixture's stored company. Refusals are
 * checked together with what they must leave alone: the stored text and the audit log. The last
 * cases move the start date against opening entries inserted by SQL.
 */
#include "db/books/company/company.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/money_text.hpp"
#include "db/books/testing/company_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::CompanyTest;
using test_support::kDukaCompany;

constexpr std::string_view kCheckFieldsMessage = core::kCheckFields;

// Starts without a company, unlike CompanyTest, so each case stores the record it needs.
class CompanyRecordTest : public test_support::DispatchTest {};

// The two ways of asking differ: the method replies null, while require_company fails.
TEST_F(CompanyRecordTest, ANewBookHasNoCompany) {
  const auto company = call("company");
  ASSERT_TRUE(company);
  EXPECT_EQ(*company, nullptr);
  EXPECT_EQ(require_company(*ctx).error(), core::invalid_input("No company"));
}

// The first check runs with no company stored and relies on the KES fallback; the second follows
// the currency of the saved record.
TEST_F(CompanyRecordTest, TheBookCurrencyGivesItsDigits) {
  EXPECT_EQ(book_currency_exponent(*ctx), core::currency_exponent("KES"));
  Json company = core::parse_json(kDukaCompany);
  company["currency"] = "ZAR";
  ASSERT_TRUE(save_company(*ctx, *read_company(company.dump())));
  EXPECT_EQ(book_currency_exponent(*ctx), core::currency_exponent("ZAR"));
}

// Each broken text differs from a good record in one thing, so a refusal can only come from that
// one defect.
TEST(CompanyReader, RequiresEveryKeyButTheLockDateAndNoOthers) {
  Json full = core::parse_json(kDukaCompany);
  ASSERT_TRUE(read_company(full.dump()));
  Json without_lock = full;
  without_lock.erase("lockDate");
  EXPECT_TRUE(read_company(without_lock.dump()));

  std::vector<std::pair<std::string, std::string>> broken;
  // Changes a fresh copy on every call, so the defects do not add up.
  const auto with = [&full](std::string_view key, Json value) {
    Json changed = full;
    changed[key] = std::move(value);
    return changed.dump();
  };
  // Walks the keys of the sample record, so a key added there is tested as required without
  // touching this loop. lockDate is skipped because a record may lack it, as shown above.
  for (const auto& [key, value] : full.items()) {
    if (key == "lockDate") continue;
    Json missing = full;
    missing.erase(key);
    broken.emplace_back("without " + key, missing.dump());
  }
  broken.emplace_back("an unknown key", with("country", "KE"));
  broken.emplace_back("a null start date", with("startDate", nullptr));
  broken.emplace_back("a start date that is no day", with("startDate", "2024-02-30"));
  broken.emplace_back("a name that is no text", with("name", 5));
  broken.emplace_back("not JSON", "{");
  broken.emplace_back("not an object", "[]");
  for (const auto& [label, text] : broken) {
    // All defects, from bad JSON to a missing key, end in the same error code; the label tells
    // which one failed.
    const auto read = read_company(text);
    ASSERT_FALSE(read) << label;
    EXPECT_EQ(read.error().code, "INVALID_DATABASE") << label;
  }
}

// The pack id can be had from a record that the full reader refuses, here one with only two of its
// keys.
TEST_F(CompanyRecordTest, ThePackIdReadsFromAPartialRecord) {
  ASSERT_TRUE(set_meta_value(*ctx, kCompanyMetaKey, R"({"name":"Duka","packId":"ke"})"));
  EXPECT_EQ(*company_pack_id(*ctx), "ke");
  EXPECT_EQ(call("company").error().code, "INVALID_DATABASE");
}

// The stored 2024-01-31 is not returned because no lock is in force in this book, and the
// 2024-02-29 set on the struct is written as null.
TEST_F(CompanyRecordTest, TheStoredLockDateIsIgnoredAndSavingClearsIt) {
  Json stored = core::parse_json(kDukaCompany);
  stored["lockDate"] = "2024-01-31";
  ASSERT_TRUE(set_meta_value(*ctx, kCompanyMetaKey, stored.dump()));
  Company company = *require_company(*ctx);
  EXPECT_EQ(company.lock_date, std::nullopt);

  company.lock_date = "2024-02-29";
  ASSERT_TRUE(save_company(*ctx, company));
  // Two dereferences: the first opens the result, the second the optional text inside it.
  EXPECT_EQ(core::parse_json(**get_meta_value(*ctx, kCompanyMetaKey))["lockDate"], nullptr);
}

// Trimming takes tabs as well as spaces, and a patch with only a name keeps the start date. The
// audit event carries both values even though one changed.
TEST_F(CompanyTest, UpdateTrimsTheNameAndAuditsTheNewValues) {
  const Json reply = ok("updateCompany", R"([{"name":"  Duka Two \t"}])");
  EXPECT_EQ(reply["name"], "Duka Two");
  EXPECT_EQ(reply["startDate"], "2024-01-01");
  EXPECT_EQ(reply["packId"], "ke");
  EXPECT_EQ(core::parse_json(stored_meta(kCompanyMetaKey))["name"], "Duka Two");
  EXPECT_EQ(last_audit("company.update"),
            (Json{{"name", "Duka Two"}, {"startDate", "2024-01-01"}}));

  // Neither key: stored again, audited again.
  ok("updateCompany", R"([{"name":null}])");
  // A null name counts as not given. Unlike a repeated tax mark, an update that changes nothing is
  // still audited, hence 2.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='company.update'"), 2);
}

// A name of blanks is empty after trimming, and 257 letters are too many. A bad start date has its
// own code, INVALID_DATE, where the checklist answers the same sentence as INVALID_INPUT.
TEST_F(CompanyTest, UpdateRefusals) {
  const std::string long_name(257, 'a');
  const struct {
    std::string args;
    core::EngineError error;
  } cases[] = {
      {R"([{"name":"   "}])", core::invalid_input("Enter the business name")},
      {R"([{"name":")" + long_name + R"("}])", core::invalid_input(core::kTextTooLong)},
      {R"([{"currency":"USD"}])", core::invalid_input(kCheckFieldsMessage)},
      {R"([{"name":5}])", core::invalid_input(kCheckFieldsMessage)},
      {R"(["Duka"])", core::invalid_input(kCheckFieldsMessage)},
      {R"([])", core::invalid_input(kCheckFieldsMessage)},
      {R"([{"startDate":"2024-02-30"}])",
       (core::EngineError{"INVALID_DATE", "Enter a valid date in YYYY-MM-DD format"})},
  };
  for (const auto& c : cases) EXPECT_EQ(refused("updateCompany", c.args), c.error) << c.args;
  // The stored text must match byte for byte, so a refused update has not even rewritten the
  // record.
  EXPECT_EQ(stored_meta(kCompanyMetaKey), kDukaCompany);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 0);

  exec("DELETE FROM meta WHERE key='company'");
  EXPECT_EQ(refused("updateCompany", R"([{"name":"Duka"}])"), core::invalid_input("No company"));
}

class StartDateTest : public CompanyTest {
 protected:
  // The reverses argument is pasted in as raw SQL, so pass NULL or an id within its own quotes, as
  // in "'open-1'".
  void opening_entry(std::string_view id, std::string_view date, std::string_view reverses = "NULL",
                     std::string_view source = "opening") {
    // Counts on across cases, so entries of one book never share a sequence number.
    static int seq = 0;
    exec(
        "INSERT INTO entries(id,seq,date,memo,source,reverses_id,claim_id,created_at,prev_hash,"
        "hash) VALUES('" +
        std::string(id) + "'," + std::to_string(++seq) + ",'" + std::string(date) + "','o','" +
        std::string(source) + "'," + std::string(reverses) + ",'c','t','p','h')");
  }
};

// Opening balances belong to the day before the start. An entry on 2024-12-31 therefore fits a
// start on 2025-01-01, but a start on 2025-03-01 would need it on 2025-02-28.
TEST_F(StartDateTest, OpeningBalancesMustSitOnTheDayBeforeTheNewStart) {
  opening_entry("open-1", "2024-12-31");
  EXPECT_EQ(refused("updateCompany", R"([{"startDate":"2025-03-01"}])"),
            core::invalid_input("Your opening balances are dated 2024-12-31. To start on "
                                "2025-03-01, reverse them first, then enter the balances at "
                                "the end of 2025-02-28"));
  // The current start is not a move: nothing is looked at.
  EXPECT_TRUE(call("updateCompany", R"([{"startDate":"2024-01-01","name":"Duka"}])"));
  // Already on the day before the new start.
  EXPECT_EQ(ok("updateCompany", R"([{"startDate":"2025-01-01"}])")["startDate"], "2025-01-01");

  // Once reversed, the old opening entry no longer stands in the way.
  opening_entry("rev-1", "2025-01-05", "'open-1'", "reversal");
  // The same move that was refused at the top now passes, since rev-1 reverses open-1.
  EXPECT_EQ(ok("updateCompany", R"([{"startDate":"2025-03-01"}])")["startDate"], "2025-03-01");
  EXPECT_EQ(last_audit("company.update")["startDate"], "2025-03-01");
}

// The date itself can be read, but the day before it, 0099-12-31, falls outside the range, so the
// code is INVALID_INPUT and the stored start stays.
TEST_F(StartDateTest, TheDayBeforeTheFirstDateIsOutOfRange) {
  EXPECT_EQ(refused("updateCompany", R"([{"startDate":"0100-01-01"}])").code, "INVALID_INPUT");
  EXPECT_EQ(core::parse_json(stored_meta(kCompanyMetaKey))["startDate"], "2024-01-01");
}

}  // namespace
}  // namespace tavoro::db
