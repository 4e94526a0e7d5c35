// One road through the bank's posting and matching methods, as the review
// screen takes it, ending with the device's event chain unbroken.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "db/bank/testing/bank_fixture.hpp"
#include "db/base/device_events.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BankTest;

// Each step settles some of the five lines, and the suggestion calls between them count on that:
// their exact sizes hold only in this order.
TEST_F(BankTest, PostLinkMatchTransferAndSettingsKeepTheChainWhole) {
  // The settings are written back whole with one member changed. The limit of 100 is in force
  // before transfers are suggested, since the out and in lines below differ by 20,000 - 19,967 =
  // 33.
  Json settings = *call("defaultReconSettings");
  settings["transferMaxDifference"] = 100;
  ASSERT_TRUE(call_with("setReconSettings", {settings}));

  // Money out is negative. Each line serves one step: kplc is posted, sale linked, short matched
  // in a group, and out and in paired.
  add_line({.id = "kplc", .account = "1020", .amount = -1'160, .description = "KPLC"});
  add_line({.id = "sale", .account = "1010", .amount = 5'000, .date = "2024-02-02"});
  add_line({.id = "short", .account = "1020", .amount = 10'050, .date = "2024-02-03"});
  add_line({.id = "out",
            .account = "1020",
            .amount = -20'000,
            .date = "2024-02-04",
            .description = "Transfer to mpesa"});
  add_line({.id = "in", .account = "1010", .amount = 19'967, .date = "2024-02-04"});

  const Json posted = Json::array(
      {{{"lineId", "kplc"}, {"accountId", account("6200")}, {"vat", {{"class", "standard"}}}}});
  ASSERT_EQ(*call_with("postStatementLines", {posted}), 1);

  // Mirrors the sale line, 5,000 on account 1010, but a day earlier, so the offer does not depend
  // on equal dates.
  const std::string booked = post("2024-02-01", {{"1010", 5'000}, {"4000", -5'000}});
  const auto offered = call("suggestEntryMatches");
  ASSERT_TRUE(offered);
  // One offer exactly: kplc is already posted, and the entry meant for short is booked only
  // further down.
  ASSERT_EQ(offered->size(), 1U);
  EXPECT_EQ((*offered)[0]["entryId"], booked);
  ASSERT_TRUE(call_with("linkStatementLine", {Json{{"lineId", "sale"}, {"entryId", booked}}}));

  const std::string invoice = post("2024-02-03", {{"1020", 10'000}, {"4000", -10'000}});
  // The bank line has 10,050 against 10,000 on the entry's 1020 line, so 50 is left over for the
  // adjustment account, 6950.
  const Json group = {
      {"items", Json::array({{{"statementLineId", "short"}, {"amount", 10'050}},
                             {{"entryId", invoice}, {"lineNo", 1}, {"amount", 10'000}}})},
      {"adjustmentAccountId", account("6950")}};
  ASSERT_TRUE(call_with("createMatchGroup", {group}));

  const auto pairs = call("suggestTransfers");
  ASSERT_TRUE(pairs);
  // kplc, sale and short are settled by now, which leaves out and in as the one possible pair.
  ASSERT_EQ(pairs->size(), 1U);
  EXPECT_EQ((*pairs)[0]["reasons"], Json::array({"wording"}));
  ASSERT_TRUE(call_with("postTransfer", {Json{{"outLineId", "out"}, {"inLineId", "in"}}}));
  // The key is "t:" with the out line's id, a bar and the in line's id. Dismissing is accepted
  // even though the pair has just been posted.
  ASSERT_TRUE(call_with("dismissSuggestion", {"t:out|in", true}));

  EXPECT_EQ(count("SELECT COUNT(*) FROM statement_lines WHERE status='posted'"), 5);
  EXPECT_EQ(*call("suggestTransfers"), Json::array());
  EXPECT_EQ(*call("suggestEntryMatches"), Json::array());
  // The events follow the calls: settings, then match and post for kplc, match and link for sale,
  // adjustment and match for the group, match and post for each side of the transfer with its fee,
  // and the dismissal last.
  EXPECT_EQ(bank_events(),
            "settings; match; post; match; link; adjustment; match; match; post; match; post; "
            "transfer-fee; dismiss");
  const auto device = recon_device_id(books());
  ASSERT_TRUE(device);
  const auto broken = check_device_chain(books(), *device);
  // The outer result says the check could run; the empty optional inside it says that no break was
  // found.
  ASSERT_TRUE(broken) << broken.error().message;
  EXPECT_EQ(*broken, std::nullopt);
}

// The road from the files themselves: two statements imported, a rule learnt
// from one line suggesting the category of the next file's line, then every
// line posted with VAT, linked, matched with an adjustment or paired as a
// transfer with its fee, and the device's chain still whole.
TEST_F(BankTest, FromImportedFilesToMatchedLinesTheChainStaysWhole) {
  // The counterparty repeats the description, so lines with the same wording share the
  // counterparty a learnt rule goes by.
  const auto line = [](std::string_view date, std::string_view description, std::int64_t amount) {
    return Json{{"date", date},
                {"description", description},
                {"amount", amount},
                {"counterparty", description},
                {"source", "generic.table"}};
  };
  const auto import = [&](std::string_view code, Json lines, std::string_view file) {
    const auto reply = call_with("importStatement", {Json{{"lines", std::move(lines)},
                                                          {"moneyAccountId", account(code)},
                                                          {"sourceFileName", file}}});
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda must
    // return one. After a failure the null Json makes the caller's count comparison fail too.
    EXPECT_TRUE(reply) << (reply ? "" : reply.error().message);
    return reply ? *reply : Json();
  };
  // Line ids are known only after an import, so they are looked up by date and description, as in
  // "2024-02-02 Till sale". Two waiting lines with the same key would overwrite each other.
  const auto waiting = [&] {
    std::map<std::string, std::string> ids;
    const auto lines = call("listStatementLines", R"(["new"])");
    EXPECT_TRUE(lines);
    if (!lines) return ids;
    for (const Json& row : *lines) {
      ids[row["date"].get<std::string>() + " " + row["description"].get<std::string>()] = row["id"];
    }
    return ids;
  };

  EXPECT_EQ(import("1020",
                   Json::array({line("2024-02-01", "KPLC PREPAID", -1'160),
                                line("2024-02-03", "Wanjiru invoice 12", 10'050),
                                line("2024-02-04", "Transfer to mpesa", -20'000)}),
                   "kcb-february.csv")["added"],
            3);
  EXPECT_EQ(import("1010",
                   Json::array({line("2024-02-02", "Till sale", 5'000),
                                line("2024-02-04", "Transfer from KCB", 19'967)}),
                   "mpesa-february.csv")["added"],
            2);
  std::map<std::string, std::string> ids = waiting();
  ASSERT_TRUE(call_with("learnRule", {Json{{"lineId", ids["2024-02-01 KPLC PREPAID"]},
                                           {"accountId", account("6200")},
                                           {"scope", "counterparty"}}}));
  // The amount and date differ from the first KPLC line; the shared counterparty is what lets the
  // rule categorise this one.
  EXPECT_EQ(import("1020", Json::array({line("2024-02-10", "KPLC PREPAID", -580)}),
                   "kcb-february-2.csv")["autoCategorised"],
            1);
  EXPECT_EQ(import("1020", Json::array({line("2024-02-10", "KPLC PREPAID", -580)}),
                   "kcb-february-2.csv")["added"],
            0)
      << "the same file again adds nothing";

  Json settings = *call("defaultReconSettings");
  settings["transferMaxDifference"] = 100;
  ASSERT_TRUE(call_with("setReconSettings", {settings}));

  // Read again because the earlier map predates the 10 February line. The first KPLC line is still
  // waiting, as learning a rule from it does not post it.
  ids = waiting();
  const Json posted = Json::array({{{"lineId", ids["2024-02-01 KPLC PREPAID"]},
                                    {"accountId", account("6200")},
                                    {"vat", {{"class", "standard"}}}},
                                   {{"lineId", ids["2024-02-10 KPLC PREPAID"]},
                                    {"accountId", account("6200")},
                                    {"vat", {{"class", "standard"}}}}});
  ASSERT_EQ(*call_with("postStatementLines", {posted}), 2);
  // One VAT row for each of the two posted lines.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entry_vat"), 2);

  const std::string sale = post("2024-02-02", {{"1010", 5'000}, {"4000", -5'000}});
  ASSERT_TRUE(call_with("linkStatementLine",
                        {Json{{"lineId", ids["2024-02-02 Till sale"]}, {"entryId", sale}}}));
  const std::string invoice = post("2024-02-03", {{"1020", 10'000}, {"4000", -10'000}});
  // Again 10,050 against 10,000, with the 50 going to 6950.
  const Json group = {
      {"items",
       Json::array({{{"statementLineId", ids["2024-02-03 Wanjiru invoice 12"]}, {"amount", 10'050}},
                    {{"entryId", invoice}, {"lineNo", 1}, {"amount", 10'000}}})},
      {"adjustmentAccountId", account("6950")}};
  ASSERT_TRUE(call_with("createMatchGroup", {group}));
  // The two sides come from different files and accounts; the 33 between them is within the limit
  // of 100 set above.
  ASSERT_TRUE(call_with("postTransfer", {Json{{"outLineId", ids["2024-02-04 Transfer to mpesa"]},
                                              {"inLineId", ids["2024-02-04 Transfer from KCB"]}}}));

  // All six imported lines (3 + 2 + 1) are accounted for: two posted, one linked, one in the group
  // and two in the transfer.
  EXPECT_EQ(count("SELECT COUNT(*) FROM statement_lines WHERE status='new'"), 0);
  const auto device = recon_device_id(books());
  ASSERT_TRUE(device);
  const auto broken = check_device_chain(books(), *device);
  ASSERT_TRUE(broken) << broken.error().message;
  EXPECT_EQ(*broken, std::nullopt);
}

}  // namespace
}  // namespace tavoro::db
