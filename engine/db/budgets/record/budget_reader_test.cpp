// Reading a stored or received budget: what the record needs and what makes
// the data unreadable.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/budgets/budgets.hpp"

namespace tavoro::db {
namespace {

// Feeds read_budget hand-written JSON text and checks the record it returns or the error it fails
// with. The shared head stops after fiscalStart with a comma and an open object, so a case built
// on it through with() supplies the lines, any further keys and the closing brace. The first test
// also sends a record through budget_json and back.
constexpr std::string_view kHead =
    R"({"id":"b1","familyId":"b1","name":"Plan","year":2025,"version":2,"versionSeries":"A",)"
    R"("approvalEpoch":3,"status":"approved","fiscalStart":"07-15",)";

std::string with(std::string_view rest) {
  return std::string(kHead) + std::string(rest);
}

TEST(BudgetReader, ReadsTheRecordAndSkipsKeysItDoesNotKnow) {
  const auto read =
      read_budget(with(R"("lines":[{"accountId":"a","month":"2025-07","branch":null,"amount":-5},)"
                       R"({"amount":7,"month":"2025-08","accountId":"b","branch":"nbo"}],)"
                       R"("later":{"x":[1,{"y":null}],"z":true}})"));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->year, 2025);
  EXPECT_EQ(read->version, 2U);
  EXPECT_EQ(read->approval_epoch, 3U);
  EXPECT_EQ(read->status, BudgetStatus::Approved);
  EXPECT_FALSE(read->note.has_value());  // absent reads as none
  ASSERT_EQ(read->lines.size(), 2U);
  EXPECT_EQ(read->lines[0], (BudgetLine{"a", "2025-07", std::nullopt, -5}));
  EXPECT_EQ(read->lines[1], (BudgetLine{"b", "2025-08", "nbo", 7}));
  // Escapes and white space as JSON has them.
  const auto escaped =
      read_budget(std::string(" \n") +
                  with(R"("name":"x","lines" : [ ],"note":"caf\u00e9 \ud83d\ude00 \"q\"\\/"})")
                      .replace(with("").find(R"("name":"Plan",)"), 14, "") +
                  "\r\n");
  // The replace cuts out the head's 14-character name entry, so the name given in the tail is not
  // a duplicate key, which the reader refuses.
  ASSERT_TRUE(escaped) << escaped.error().message;
  EXPECT_EQ(escaped->name, "x");
  // The surrogate pair becomes one character, U+1F600, and the escaped backslash followed by a
  // plain slash reads as those two characters.
  EXPECT_EQ(escaped->note, "caf\u00e9 \U0001F600 \"q\"\\/");
  // Written and read back, the same record.
  const auto again = read_budget(budget_json(*read).dump());
  ASSERT_TRUE(again);
  // budget_json writes the missing note as null, so equality here also shows that a null note and
  // an absent one read alike.
  EXPECT_EQ(*again, *read);
}

TEST(BudgetReader, RefusesDataThatIsNoBudget) {
  // Unknown keys are skipped only at the top level: memo inside a line is refused, and so is an
  // unknown key given twice. The amount 9007199254740992 is 2^53, one past the largest whole
  // number below which doubles are exact.
  const std::string cases[] = {
      "",
      "[]",
      with(R"("lines":[]})").substr(0, 40),
      R"({"id":"b1"})",
      with(R"("lines":[],"note":"n","note":"m"})"),
      with(R"("lines":[],"later":1,"later":2})"),
      with(R"("lines":{}})"),
      with(R"("lines":[1]})"),
      with(R"("lines":[{"accountId":"a","month":"2025-07"}]})"),
      with(R"("lines":[{"accountId":"a","month":"2025-07","amount":1,"memo":"x"}]})"),
      with(R"("lines":[{"accountId":"a","month":"2025-07","amount":1.5}]})"),
      with(R"("lines":[{"accountId":"a","month":"2025-07","amount":9007199254740992}]})"),
      with(R"("lines":[{"accountId":null,"month":"2025-07","amount":1}]})"),
      with(R"("lines":[],"note":5})"),
      std::string(kHead).replace(std::string(kHead).find("approved"), 8, "final") +
          R"("lines":[]})",
      std::string(kHead).replace(std::string(kHead).find("\"version\":2"), 11, "\"version\":-1") +
          R"("lines":[]})",
      with(R"("lines":[]} extra)"),
      with(R"("lines":[],"note":"\ud83d"})"),
      with("\"lines\":[],\"note\":\"bad \xff byte\"}"),
      with("\"lines\":[],\"note\":\"tab\there\"}"),
      with(R"("lines":[{"accountId":"a","month":"2025-07","amount":01}]})"),
      with(R"("lines":[],"later":)") + std::string(100, '[') + std::string(100, ']') + "}",
      with(R"("lines":[],"later":[1,]})"),
  };
  for (const std::string& data : cases) {
    const auto read = read_budget(data);
    // Must stop the test on failure, because error() below may be read only when the result holds
    // no budget.
    ASSERT_FALSE(read) << data;
    EXPECT_EQ(read.error().code, "STORAGE_ERROR") << data;
  }
}

}  // namespace
}  // namespace tavoro::db
