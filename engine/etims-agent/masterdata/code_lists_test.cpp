/*
 * Checks the cached refresh, the building of the code set and the notice list against scripted KRA
 * answers. ScriptedKra hands out a KraDeviceRequest that logs each call before answering, so a
 * test can tell a cache hit from a fetch by the log alone. KraCodesTest adds the fixture's agent
 * store, where tests plant a cache text before refreshing and read back what is left. The plain
 * tests need no store and pass JSON straight in or through a ScriptedKra.
 */
#include "etims-agent/masterdata/code_lists.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "etims-agent/masterdata/notices.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/testing/agent_fixture.hpp"

namespace tavoro::etims {
namespace {

constexpr std::int64_t kCodesNow = 1'740'787'200'000;  // 2025-03-01T03:00:00+03:00

// KRA's answers by endpoint, and what was asked.
struct ScriptedKra {
  // An endpoint without an entry is answered with kra_unavailable.
  std::map<std::string, AgentResult<core::RawJson>> answers;
  std::vector<std::pair<std::string, std::string>> asked;

  // The returned function holds `this`, so the ScriptedKra must outlive it.
  KraDeviceRequest request() {
    return [this](std::string_view endpoint, std::string_view body) -> AgentResult<core::RawJson> {
      // Logged before the lookup, so requests that fail are counted too. The views are copied into
      // strings because the log outlives the call.
      asked.emplace_back(endpoint, body);
      const auto it = answers.find(std::string(endpoint));
      if (it == answers.end()) return std::unexpected(EtimsAgentError::kra_unavailable());
      return it->second;
    };
  }
  // Replaces an earlier answer, which lets one test step through several.
  void data(const std::string& endpoint, const char* json) {
    answers.insert_or_assign(endpoint, core::RawJson(core::parse_json(json)));
  }
};

class KraCodesTest : public testing::AgentFixture {
 protected:
  // The smallest answers that leave both parts of the set filled; the freshness test relies on the
  // code lists not being empty.
  KraCodesTest() {
    kra.data("selectCodeList", R"({"clsList":[{"cdCls":"04","dtlList":[{"cd":"B","cdNm":"B"}]}]})");
    kra.data("selectItemClsList",
             R"({"itemClsList":[{"itemClsCd":"5000000000","itemClsNm":"Food"}]})");
  }

  AgentResult<EtimsCodes> refresh(std::int64_t now = kCodesNow) {
    return refresh_kra_codes(agent->store(), kra.request(), now);
  }
  // Two levels: the expectation covers the read itself, while nullopt means that the key holds
  // nothing.
  std::optional<std::string> cache() {
    auto text = agent->store().agent_kv_get(kCodesKey);
    EXPECT_TRUE(text);
    return text ? *text : std::nullopt;
  }

  ScriptedKra kra;
};

TEST_F(KraCodesTest, AsksKraForWholeListsAndCachesThemWithTheirTime) {
  auto codes = refresh();
  ASSERT_TRUE(codes) << etims_agent_error_message(codes.error());
  ASSERT_EQ(kra.asked.size(), 2u);
  // The code lists are asked for first; a refusal there would stop the second request.
  EXPECT_EQ(kra.asked[0], (std::pair<std::string, std::string>{
                              "selectCodeList", R"({"lastReqDt":"20180101000000"})"}));
  EXPECT_EQ(kra.asked[1].first, "selectItemClsList");
  EXPECT_EQ(kra.asked[1].second, R"({"lastReqDt":"20180101000000"})");
  // Compared as text, which also fixes the member order, a missing level written as 0.0 and a
  // missing tax type written as null.
  EXPECT_EQ(cache(), R"({"at":1740787200000,"data":{"itemClasses":[{"code":"5000000000",)"
                     R"("name":"Food","level":0.0,"taxType":null}],"codeLists":{"04":[{"code":"B",)"
                     R"("name":"B"}]},"fetchedAt":"2025-03-01T03:00:00+03:00"}})");

  // Read back from the cache, the same set and no request.
  auto again = refresh(kCodesNow + 1);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *codes);
  EXPECT_EQ(kra.asked.size(), 2u);
}

TEST_F(KraCodesTest, TheCacheIsFreshForADayAndFromTheFuture) {
  // Empty lists here against the filled ones of the scripted KRA: the contents of the result show
  // where it came from.
  const std::string data =
      R"("data":{"itemClasses":[],"codeLists":{},"fetchedAt":"2025-02-28T03:00:00+03:00"})";
  // The first two cases sit on either side of the day limit. Text, a fraction or no `at` is read
  // as 0 and so is stale. For the far past, now - at would not fit in 64 signed bits, so the case
  // holds the unsigned subtraction in place.
  const struct {
    const char* name;
    std::string at;  // the member, or "" for none
    bool asks_kra;
  } cases[] = {
      {"a day less 1 ms", std::to_string(kCodesNow - 86'399'999), false},
      {"a day old", std::to_string(kCodesNow - 86'400'000), true},
      {"no at", "", true},
      {"at as text", '"' + std::to_string(kCodesNow) + '"', true},
      {"at with a fraction", std::to_string(kCodesNow) + ".5", true},
      {"from the future", std::to_string(kCodesNow + 5'000), false},
      {"far in the past", "-9223372036854775807", true},
  };
  for (const auto& c : cases) {
    const std::string cached =
        c.at.empty() ? "{" + data + "}" : R"({"at":)" + c.at + "," + data + "}";
    // Written anew for each case, since a case that asks KRA leaves a fresh cache behind.
    ASSERT_TRUE(agent->store().agent_kv_set(kCodesKey, cached));
    kra.asked.clear();
    auto codes = refresh();
    ASSERT_TRUE(codes) << c.name;
    EXPECT_EQ(!kra.asked.empty(), c.asks_kra) << c.name;
    EXPECT_EQ(codes->code_lists.empty(), !c.asks_kra) << c.name;
  }
}

TEST_F(KraCodesTest, AFailureKeepsTheOldCacheAndABrokenCacheIsReported) {
  // `at` 0 is long stale, so KRA is asked and the empty `data` is never decoded.
  const std::string stale = R"({"at":0,"data":{}})";
  ASSERT_TRUE(agent->store().agent_kv_set(kCodesKey, stale));
  // The first request still succeeds; only the second is refused. The old text must survive a
  // fetch that got halfway.
  kra.answers.insert_or_assign("selectItemClsList",
                               std::unexpected(EtimsAgentError::kra_rejected("refused")));
  EXPECT_EQ(refresh().error(), EtimsAgentError::kra_rejected("refused"));
  EXPECT_EQ(cache(), stale);

  ASSERT_TRUE(agent->store().agent_kv_set(kCodesKey, "{not json"));
  EXPECT_EQ(refresh().error(), EtimsAgentError::storage_error());
  // Fresh by its time, but an array is no code set. The scripted refusal is still in place, so
  // getting kra_unavailable and not kra_rejected shows that no request was made.
  ASSERT_TRUE(agent->store().agent_kv_set(
      kCodesKey, R"({"at":)" + std::to_string(kCodesNow) + R"(,"data":[1]})"));
  EXPECT_EQ(refresh().error(), EtimsAgentError::kra_unavailable());
}

TEST(KraCodes, ListsKeepWhatIsInUseInNumericOrder) {
  // Sort orders come as numbers, as text and not at all; class 04 appears twice, and the last
  // classes are out of use, blank or without a code.
  const core::Json lists = core::parse_json(R"({"clsList":[
    {"cdCls":"07","useYn":"Y","dtlList":[
      {"cd":"ten","srtOrd":10},{"cd":"two","srtOrd":"2"},{"cd":"none"},{"cd":"one","srtOrd":1},
      {"cd":"off","srtOrd":0,"useYn":"N"},{"cd":"also-one","srtOrd":1.0},{"cd":" 5 ","cdNm":7}]},
    {"cdCls":"04","dtlList":[{"cd":"old"}]},
    {"cdCls":"04","dtlList":[{"cd":"new"}]},
    {"cdCls":17,"dtlList":"not a list"},
    {"cdCls":"99","useYn":"N","dtlList":[{"cd":"x"}]},
    {"cdCls":"","dtlList":[{"cd":"y"}]},
    {"cdNm":"no class"}
  ]})");
  const core::Json classes = core::parse_json(R"({"itemClsList":[
    {"itemClsCd":"1","itemClsLvl":"2","taxTyCd":" A "},
    {"itemClsCd":"2","itemClsLvl":3,"taxTyCd":"F"},
    {"itemClsCd":"3","taxTyCd":"AB"},
    {"itemClsCd":"4"},
    {"itemClsCd":5010000000,"itemClsNm":" Fruit ","itemClsLvl":"x","taxTyCd":"E"},
    {"itemClsCd":"6","useYn":"N"},
    {"itemClsCd":" ","itemClsNm":"blank code"}
  ]})");
  const EtimsCodes codes = build_kra_codes(lists, classes, kCodesNow + 250);

  std::vector<std::string> order;
  for (const auto& entry : codes.code_lists.at("07")) order.push_back(entry.code);
  // "none" and " 5 " have no order and count as 0, "one" and "also-one" tie at 1, and "2" sorts
  // before 10 as a number. "off" would have come among the first but is out of use.
  EXPECT_EQ(order, (std::vector<std::string>{"none", "5", "one", "also-one", "two", "ten"}));
  EXPECT_EQ(codes.code_lists.at("07")[1].name, "7");
  // The later class 04 replaces the earlier one; their details are not merged.
  EXPECT_EQ(codes.code_lists.at("04"), (std::vector<EtimsCodeEntry>{{"new", ""}}));
  EXPECT_TRUE(codes.code_lists.at("17").empty());
  // 07, 04 and 17 remain, the last with its numeric code turned into text.
  EXPECT_EQ(codes.code_lists.size(), 3u);

  // Seven elements less the one out of use and the one whose code is blank after trimming.
  ASSERT_EQ(codes.item_classes.size(), 5u);
  EXPECT_EQ(codes.item_classes[0], (EtimsItemClass{"1", "", 2.0, EtimsTaxType::A}));
  // "F" is a single letter but no tax type; "AB" below fails on its length.
  EXPECT_EQ(codes.item_classes[1].tax_type, std::nullopt);
  EXPECT_EQ(codes.item_classes[2].tax_type, std::nullopt);
  EXPECT_EQ(codes.item_classes[3], (EtimsItemClass{"4", "", 0.0, std::nullopt}));
  // A numeric code is written out in full, and a level that is no number becomes 0.
  EXPECT_EQ(codes.item_classes[4], (EtimsItemClass{"5010000000", "Fruit", 0.0, EtimsTaxType::E}));
  EXPECT_EQ(codes.fetched_at, "2025-03-01T03:00:00.250+03:00");

  // Neither null nor an array is an object with lists, so both count as empty answers.
  const EtimsCodes nothing = build_kra_codes(core::Json(), core::parse_json("[]"), kCodesNow);
  EXPECT_TRUE(nothing.code_lists.empty());
  EXPECT_TRUE(nothing.item_classes.empty());
}

TEST(KraNotices, AreListedWithTheirDayWhenKraDatesThem) {
  ScriptedKra kra;
  kra.data("selectNoticeList", R"({"noticeList":[
    {"title":" VAT ","cont":"Rates change","regDt":"20250301093000"},
    {"title":7,"cont":null,"regDt":"2025-03-01"},
    "not a notice",
    {"regDt":"2025030"}
  ]})");
  auto notices = fetch_kra_notices(kra.request());
  ASSERT_TRUE(notices);
  EXPECT_EQ(kra.asked.at(0).second, R"({"lastReqDt":"20180101000000"})");
  // Four elements give three notices, as the bare string is skipped. Only the 14-digit regDt
  // yields a day; the dashed date and the seven digits leave it empty.
  EXPECT_EQ(write_kra_notices(*notices),
            R"({"items":[{"title":"VAT","body":"Rates change","date":"2025-03-01"},)"
            R"({"title":"7","body":"","date":""},{"title":"","body":"","date":""}]})");

  // An object where the list should be gives no notices and no error, as does a null answer; a
  // failed request stays an error.
  kra.data("selectNoticeList", R"({"noticeList":{"title":"x"}})");
  EXPECT_TRUE(fetch_kra_notices(kra.request())->items.empty());
  kra.data("selectNoticeList", "null");  // KRA's "no records"
  EXPECT_TRUE(fetch_kra_notices(kra.request())->items.empty());
  kra.answers.insert_or_assign("selectNoticeList",
                               std::unexpected(EtimsAgentError::kra_unavailable()));
  EXPECT_EQ(fetch_kra_notices(kra.request()).error(), EtimsAgentError::kra_unavailable());
}

}  // namespace
}  // namespace tavoro::etims
