// Every reply the assistant reads by a method's name is a page: at most 200
// rows of its list and 256 KiB, with where the next page starts.
#include "db/ai/assistant_page.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "core/json_lookup.hpp"

namespace tavoro::db {
namespace {

using core::Json;

Json numbers(int count, std::size_t pad = 0) {
  Json rows = Json::array();
  for (int i = 0; i < count; ++i) rows.push_back({{"n", i}, {"text", std::string(pad, 'x')}});
  return rows;
}

core::Result<Json> as_it_is(Json reply) {
  return reply;
}

const CursorSeal& test_seal() {
  static const CursorSeal kSeal(CursorSeal::Key{4, 2});
  return kSeal;
}

// The read of the pages of most cases.
const PagedRead& the_read() {
  static const PagedRead kRead = paged_read(test_seal(), "listThings", Json::array());
  return kRead;
}

// What a page holds: its first and last row's number, how many and its
// scope, for the list it reads.
std::string outline(const Json& page) {
  const Json* scope = core::json_member(page, page.contains("scope") ? "scope" : "page");
  if (page.is_array() || scope == nullptr) return std::to_string(page.size()) + " rows as given";
  std::string list;
  if (const Json* named = core::json_member(*scope, "list")) list = named->get<std::string>();
  const Json& rows = list.empty() ? page["rows"] : page[Json::json_pointer(list)];
  std::string out = std::to_string(rows.size()) + " rows";
  if (!rows.empty()) out += " " + rows.front()["n"].dump() + ".." + rows.back()["n"].dump();
  Json shown = *scope;
  shown.erase("lists");
  return out + " " + shown.dump();
}

// Every page of the reply, each read with the cursor the one before gave.
std::vector<Json> pages_of(const Json& reply,
                           const std::function<void(Json&, std::size_t)>& between = {}) {
  std::vector<Json> pages;
  Json cursor = nullptr;
  Json now = reply;
  for (std::size_t turn = 0; turn < 100; ++turn) {
    const auto page = read_assistant_page(
        the_read(), cursor.is_null() ? Json(nullptr) : Json{{"cursor", cursor}});
    EXPECT_TRUE(page) << (page ? "" : page.error().message);
    if (!page) break;
    const auto shown = page_for_assistant(now, *page, the_read(), as_it_is);
    EXPECT_TRUE(shown) << (shown ? "" : shown.error().message);
    if (!shown) break;
    EXPECT_LE(shown->dump().size(), kAssistantReplyBytes);
    pages.push_back(*shown);
    const Json* next = core::json_member(*shown, "next_cursor");
    if (next == nullptr || next->is_null()) break;
    cursor = *next;
    if (between) between(now, turn);
  }
  return pages;
}

std::vector<std::string> outlines(const std::vector<Json>& pages) {
  std::vector<std::string> out;
  for (const Json& page : pages) out.push_back(outline(page));
  return out;
}

std::string scope_text(std::size_t returned, std::size_t total, bool more,
                       std::string_view list = {}) {
  Json scope{{"returned", returned}, {"total", total}, {"truncated", more}};
  if (!list.empty()) scope["list"] = list;
  return scope.dump();
}

TEST(AssistantPage, EveryListAtAnyDepthIsReadAPageAtATime) {
  const auto p = [](std::string_view rows, std::size_t returned, std::size_t total, bool more,
                    std::string_view list = {}) {
    return std::string(rows) + " " + scope_text(returned, total, more, list);
  };
  const struct {
    std::string_view name;
    Json reply;
    std::vector<std::string> pages;
  } kCases[] = {
      {"a short list as it is", numbers(3), {"3 rows as given"}},
      {"an empty list as it is", Json::array(), {"0 rows as given"}},
      {"a long one, page by page",
       numbers(450),
       {p("200 rows 0..199", 200, 450, true), p("200 rows 200..399", 200, 450, true),
        p("50 rows 400..449", 50, 450, false)}},
      {"rows of 2 KiB: as many as fit in the bytes",
       numbers(300, 2048),
       {p("126 rows 0..125", 126, 300, true), p("126 rows 126..251", 126, 300, true),
        p("48 rows 252..299", 48, 300, false)}},
      {"a report's long list, paged in place",
       Json{{"title", "Ledger"}, {"lines", numbers(250)}},
       {p("200 rows 0..199", 200, 250, true, "/lines"),
        p("50 rows 200..249", 50, 250, false, "/lines")}},
      {"a report that fits stays as it is",
       Json{{"title", "Ledger"}, {"lines", numbers(5)}},
       {"2 rows as given"}},
      {"a list deep in the reply",
       Json{{"total", {{"rows", numbers(300)}, {"debit", 1}}}},
       {p("200 rows 0..199", 200, 300, true, "/total/rows"),
        p("100 rows 200..299", 100, 300, false, "/total/rows")}},
      {"two long lists, one after the other",
       Json{{"total", {{"expenses", numbers(210)}, {"income", numbers(201)}}}},
       {p("200 rows 0..199", 200, 210, true, "/total/expenses"),
        p("10 rows 200..209", 10, 210, true, "/total/expenses"),
        p("200 rows 0..199", 200, 201, true, "/total/income"),
        p("1 rows 200..200", 1, 201, false, "/total/income")}},
      {"short lists over the bytes: the largest is paged",
       Json{{"a", numbers(100, 2048)}, {"b", numbers(60, 2048)}},
       {p("66 rows 0..65", 66, 100, true, "/a"), p("34 rows 66..99", 34, 100, false, "/a")}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(outlines(pages_of(c.reply)), c.pages) << c.name;
  }
}

// A chart of 2,000 accounts reads whole through the pages: each account once.
TEST(AssistantPage, AChartOfTwoThousandAccountsReadsWhole) {
  Json rows = Json::array();
  for (int i = 0; i < 2000; ++i) {
    rows.push_back({{"accountId", "acc-" + std::to_string(i)},
                    {"name", "Account " + std::to_string(i)},
                    {"debit", 100'000 + i}});
  }
  const Json reply{{"total", {{"rows", rows}, {"debit", 0}}}};
  std::vector<std::string> seen;
  const std::vector<Json> pages = pages_of(reply);
  for (const Json& page : pages) {
    EXPECT_EQ(page["page"]["list"], "/total/rows");
    for (const Json& row : page["total"]["rows"]) seen.push_back(row["accountId"]);
  }
  EXPECT_EQ(pages.size(), 10u);
  ASSERT_EQ(seen.size(), 2000u);
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], rows[i]["accountId"]);
}

// Contacts in name order, with a write between every two pages: a contact
// added before where the pages are, one added after it, or the last row read
// removed. Every contact there at the first page is read once; one added
// after the pages' place is read too.
TEST(AssistantPage, AWriteBetweenPagesNeitherRepeatsNorLosesARow) {
  const auto contact = [](std::string name) {
    return Json{{"id", "c-" + name}, {"name", name}, {"balance", 0}};
  };
  Json contacts = Json::array();
  for (int i = 100; i < 600; ++i) contacts.push_back(contact("m" + std::to_string(i)));
  const auto sorted = [](Json& list) {
    std::sort(list.begin(), list.end(),
              [](const Json& a, const Json& b) { return a["name"] < b["name"]; });
  };
  const struct {
    std::string_view name;
    std::function<void(Json&, std::size_t)> write;
    std::vector<std::string> added;  // read as well as the first ones
  } kCases[] = {
      {"added before",
       [&](Json& list, std::size_t turn) {
         list.push_back(contact("a" + std::to_string(turn)));
         sorted(list);
       },
       {}},
      {"added after",
       [&](Json& list, std::size_t turn) {
         list.push_back(contact("z" + std::to_string(turn)));
         sorted(list);
       },
       {"z0", "z1"}},
      {"the last row read removed",
       [](Json& list, std::size_t turn) {
         const std::string last = turn == 0 ? "m299" : "m499";
         list.erase(std::find_if(list.begin(), list.end(),
                                 [&last](const Json& row) { return row["name"] == last; }));
       },
       {}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> read;
    for (const Json& page : pages_of(contacts, c.write)) {
      for (const Json& row : page["rows"]) read.push_back(row["name"]);
    }
    std::vector<std::string> expected;
    for (const Json& row : contacts) expected.push_back(row["name"]);
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(read, expected) << c.name;
  }
}

// The reshape sees the page's rows alone, so a long list costs the assistant's
// projection no more than its page.
TEST(AssistantPage, OnlyThePageIsReshaped) {
  std::size_t seen = 0;
  const auto counting = [&](Json reply) -> core::Result<Json> {
    seen = reply.size();
    return reply;
  };
  const Json many = numbers(60'000);
  const auto first = page_for_assistant(many, AssistantPage{}, the_read(), counting);
  ASSERT_TRUE(first);
  EXPECT_EQ(seen, kAssistantPageRows);
  const auto page = read_assistant_page(the_read(), Json{{"cursor", (*first)["next_cursor"]}});
  ASSERT_TRUE(page);
  ASSERT_TRUE(page_for_assistant(many, *page, the_read(), counting));
  EXPECT_EQ(seen, kAssistantPageRows);
}

TEST(AssistantPage, WhatCannotBePagedWithinTheBoundIsRefused) {
  const std::string refusal =
      "TOO_LARGE: This reply is too large for the assistant. Ask for less: a shorter period, a "
      "filter or fewer rows.";
  const struct {
    std::string_view name;
    Json reply;
  } kCases[] = {
      {"one text over the bytes", Json{{"text", std::string(300 * 1024, 'x')}}},
      {"a list whose first row is over them", numbers(2, 300 * 1024)},
      // The find pages by its own cursor: a second one would skip its rows.
      {"a reply with its own cursor over them",
       Json{{"rows", numbers(200, 2048)}, {"next_cursor", "200"}}},
  };
  for (const auto& c : kCases) {
    const auto shown = page_for_assistant(c.reply, AssistantPage{}, the_read(), as_it_is);
    ASSERT_FALSE(shown) << c.name;
    EXPECT_EQ(shown.error().code + ": " + shown.error().message, refusal) << c.name;
  }
}

// A cursor is sealed for its read: made-up cursors (the plain forms pages
// once gave among them), another read's, one of the same method with other
// arguments and one of another book's seal are refused alike.
// What the person typed comes beside the cursor, bounded: 32 texts of at most
// 32,768 bytes.
TEST(AssistantPage, ThePersonsTypedMessagesComeWithThePage) {
  const auto typed = read_assistant_page(the_read(), Json{{"typed", {"Pay Amani Traders", ""}}});
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->typed, (std::vector<std::string>{"Pay Amani Traders", ""}));
  EXPECT_FALSE(typed->list);
  const auto none = read_assistant_page(the_read(), Json{{"typed", nullptr}});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->typed.empty());
  const std::string longest(kTypedMessageBytesMost, 'a');
  EXPECT_TRUE(read_assistant_page(
      the_read(), Json{{"typed", std::vector<std::string>(kTypedMessagesMost, longest)}}));
  const Json refused[] = {
      Json{{"typed", "Pay Amani"}},
      Json{{"typed", {1}}},
      Json{{"typed", {nullptr}}},
      Json{{"typed", std::vector<std::string>(kTypedMessagesMost + 1, "a")}},
      Json{{"typed", {longest + "a"}}},
  };
  for (const Json& argument : refused) {
    const auto page = read_assistant_page(the_read(), argument);
    ASSERT_FALSE(page) << argument.dump().substr(0, 80);
    EXPECT_EQ(page.error().code + ": " + page.error().message,
              "INVALID_INPUT: " + std::string(core::kCheckFields))
        << argument.dump().substr(0, 80);
  }
}

TEST(AssistantPage, OnlyACursorItGaveForTheSameReadIsRead) {
  const Json list{{"lines", numbers(300)}};
  const auto first = page_for_assistant(list, AssistantPage{}, the_read(), as_it_is);
  ASSERT_TRUE(first);
  const std::string given = (*first)["next_cursor"];
  ASSERT_TRUE(read_assistant_page(the_read(), Json{{"cursor", given}}));
  const CursorSeal another_book(CursorSeal::Key{5});
  const struct {
    std::string_view name;
    PagedRead read;
    Json argument;
  } kCases[] = {
      {"a word", the_read(), Json{{"cursor", "x"}}},
      {"an offset", the_read(), Json{{"cursor", "200"}}},
      {"a plain position", the_read(), Json{{"cursor", R"(["",1900,null,null])"}}},
      {"a plain far one", the_read(), Json{{"cursor", R"(["",99999999999,null,null])"}}},
      {"a plain keyed one", the_read(), Json{{"cursor", R"(["/lines",2,["n",1],["n",2]])"}}},
      {"a number", the_read(), Json{{"cursor", 200}}},
      {"an empty text", the_read(), Json{{"cursor", ""}}},
      {"another member", the_read(), Json{{"page", 1}}},
      {"a text alone", the_read(), Json("200")},
      {"an array", the_read(), Json::array()},
      {"the given one cut short", the_read(), Json{{"cursor", given.substr(0, given.size() - 4)}}},
      {"another method's read", paged_read(test_seal(), "listAccounts", Json::array()),
       Json{{"cursor", given}}},
      {"other arguments", paged_read(test_seal(), "listThings", Json::array({Json::object()})),
       Json{{"cursor", given}}},
      {"another book's seal", paged_read(another_book, "listThings", Json::array()),
       Json{{"cursor", given}}},
  };
  for (const auto& c : kCases) {
    const auto page = read_assistant_page(c.read, c.argument);
    ASSERT_FALSE(page) << c.name;
    EXPECT_EQ(page.error().code + ": " + page.error().message,
              "INVALID_INPUT: Use the returned cursor.")
        << c.name;
  }
  for (const std::string_view first_page : {"null", "{}", R"({"cursor":null})"}) {
    const auto page = read_assistant_page(the_read(), core::parse_json(first_page));
    ASSERT_TRUE(page) << first_page;
    EXPECT_FALSE(page->list) << first_page;
  }
  const auto elsewhere = page_for_assistant(
      Json{{"rows", numbers(300)}}, *read_assistant_page(the_read(), Json{{"cursor", given}}),
      the_read(), as_it_is);
  ASSERT_FALSE(elsewhere) << "a cursor of a list the reply has not";
  EXPECT_EQ(elsewhere.error().code, "INVALID_INPUT");
}

// A metric's rows carry their group as a key of texts, in its order: 30
// accounts posted between two pages, or the last row given and the next one
// gone, neither repeat a row nor lose one of those there throughout, and a
// sum over the pages is the sum of the rows.
TEST(AssistantPage, MetricRowsPageByTheirKey) {
  const auto row = [](std::string account, std::string month, std::int64_t minor) {
    return Json{{"key", Json::array({account, month})},
                {"value", {{"value_minor", minor}, {"display", "KES"}}},
                {"suggested", false},
                {"compare", nullptr},
                {"delta", nullptr}};
  };
  const auto metric = [&](int accounts) {
    Json rows = Json::array();
    for (int a = 0; a < accounts; ++a) {
      for (int m = 1; m <= 12; ++m) {
        const std::string month = (m < 10 ? "2026-0" : "2026-") + std::to_string(m);
        rows.push_back(row("acc-" + std::to_string(1000 + a), month, 1));
      }
    }
    return rows;
  };
  const auto sorted = [](Json& rows) {
    std::sort(rows.begin(), rows.end(),
              [](const Json& a, const Json& b) { return a["key"] < b["key"]; });
  };
  const Json start{{"rows", metric(50)}, {"total", 600}};
  const struct {
    std::string_view name;
    std::function<void(Json&, std::size_t)> write;
    std::set<Json> removed;
  } kCases[] = {
      {"thirty accounts posted before the pages' place",
       [&](Json& reply, std::size_t turn) {
         if (turn != 0) return;
         for (int a = 0; a < 30; ++a)
           reply["rows"].push_back(row("acc-0" + std::to_string(a), "2026-11", 1));
         sorted(reply["rows"]);
       },
       {}},
      {"the last row given and the next removed",
       [&](Json& reply, std::size_t turn) {
         if (turn != 1) return;
         Json& rows = reply["rows"];
         rows.erase(rows.begin() + 399, rows.begin() + 401);
       },
       {Json::array({"acc-1033", "2026-04"}), Json::array({"acc-1033", "2026-05"})}},
  };
  for (const auto& c : kCases) {
    std::vector<Json> keys;
    std::int64_t sum = 0;
    for (const Json& page : pages_of(start, c.write)) {
      for (const Json& one : page["rows"]) {
        keys.push_back(one["key"]);
        sum += one["value"]["value_minor"].get<std::int64_t>();
      }
    }
    std::set<Json> once(keys.begin(), keys.end());
    EXPECT_EQ(once.size(), keys.size()) << c.name << ": no row twice";
    EXPECT_EQ(sum, static_cast<std::int64_t>(keys.size())) << c.name;
    for (const Json& one : start["rows"]) {
      if (!c.removed.contains(one["key"])) {
        EXPECT_TRUE(once.contains(one["key"])) << c.name << " loses " << one["key"];
      }
    }
  }
}

// Rows in no order of their members go on at their position while the rows
// before it are the ones given; a change there refuses the cursor rather than
// lose or repeat a row, and one after it is read.
TEST(AssistantPage, RowsInNoOrderGoOnOnlyWhileThoseGivenStand) {
  Json rows = Json::array();
  for (int i = 0; i < 450; ++i) rows.push_back({{"n", (i * 7919) % 450}, {"text", "alike"}});
  const Json reply{{"rows", rows}};
  const auto first = page_for_assistant(reply, AssistantPage{}, the_read(), as_it_is);
  ASSERT_TRUE(first);
  const auto page = read_assistant_page(the_read(), Json{{"cursor", (*first)["next_cursor"]}});
  ASSERT_TRUE(page);
  Json later = reply;
  later["rows"].push_back({{"n", 999}, {"text", "new"}});
  const auto after = page_for_assistant(later, *page, the_read(), as_it_is);
  ASSERT_TRUE(after) << after.error().message;
  EXPECT_EQ((*after)["rows"].front(), rows[200]);
  Json changed = reply;
  changed["rows"].erase(changed["rows"].begin() + 10);
  const auto refused = page_for_assistant(changed, *page, the_read(), as_it_is);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "This list has changed in a way the cursor cannot follow. Read it again from the "
            "first page.");
}

}  // namespace
}  // namespace tavoro::db
