// Every reply the assistant reads by a method's name is a page: at most 200
// rows of its list and 256 KiB, with where the next page starts.
#include "db/ai/assistant_page.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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

// What a page holds: its first and last row's number, how many and the signal.
std::string outline(const Json& page, std::string_view list) {
  const Json& rows = page.is_array() ? page : list.empty() ? page["rows"] : page[std::string(list)];
  std::string out = std::to_string(rows.size()) + " rows";
  if (!rows.empty()) {
    out += " " + rows.front()["n"].dump() + ".." + rows.back()["n"].dump();
  }
  if (page.is_array()) return out + ", next absent";
  const Json* cursor = core::json_member(page, "next_cursor");
  out += ", next " + (cursor != nullptr ? cursor->dump() : std::string("absent"));
  const Json* scope = core::json_member(page, list.empty() ? "scope" : "page");
  if (scope != nullptr) out += ", " + scope->dump();
  return out;
}

TEST(AssistantPage, AListIsReadAPageAtATime) {
  const struct {
    std::string_view name;
    Json reply;
    std::string_view cursor;
    std::string_view list;  // the member paged, "" for a list reply
    std::string_view outline;
  } kCases[] = {
      {"a short list as it is", numbers(3), "", "", "3 rows 0..2, next absent"},
      {"an empty list as it is", Json::array(), "", "", "0 rows, next absent"},
      {"a short list's later page", numbers(3), "2", "",
       R"(1 rows 2..2, next null, {"returned":1,"total":3,"truncated":false})"},
      {"the first page of a long one", numbers(450), "", "",
       R"(200 rows 0..199, next "200", {"returned":200,"total":450,"truncated":true})"},
      {"its second page", numbers(450), "200", "",
       R"(200 rows 200..399, next "400", {"returned":200,"total":450,"truncated":true})"},
      {"its last page", numbers(450), "400", "",
       R"(50 rows 400..449, next null, {"returned":50,"total":450,"truncated":false})"},
      {"past its end", numbers(450), "9000", "",
       R"(0 rows, next null, {"returned":0,"total":450,"truncated":false})"},
      {"rows of 2 KiB: as many as fit in the bytes", numbers(300, 2048), "", "",
       R"(126 rows 0..125, next "126", {"returned":126,"total":300,"truncated":true})"},
      {"a report's long list, paged in place", Json{{"title", "Ledger"}, {"lines", numbers(250)}},
       "", "lines",
       R"(200 rows 0..199, next "200", {"returned":200,"total":250,"truncated":true,"list":"lines"})"},
      {"and its next page", Json{{"title", "Ledger"}, {"lines", numbers(250)}}, "200", "lines",
       R"(50 rows 200..249, next null, {"returned":50,"total":250,"truncated":false,"list":"lines"})"},
      {"a report that fits stays as it is", Json{{"title", "Ledger"}, {"lines", numbers(5)}}, "",
       "lines", "5 rows 0..4, next absent"},
  };
  for (const auto& c : kCases) {
    const Json argument = c.cursor.empty() ? Json(nullptr) : Json{{"cursor", c.cursor}};
    const auto page = read_assistant_page(argument);
    ASSERT_TRUE(page) << c.name;
    const auto shown = page_for_assistant(c.reply, *page, as_it_is);
    ASSERT_TRUE(shown) << c.name << ": " << shown.error().message;
    EXPECT_EQ(outline(*shown, c.list), c.outline) << c.name;
    EXPECT_LE(shown->dump().size(), kAssistantReplyBytes) << c.name;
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
  ASSERT_TRUE(page_for_assistant(numbers(60'000), AssistantPage{400}, counting));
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
    const auto shown = page_for_assistant(c.reply, AssistantPage{}, as_it_is);
    ASSERT_FALSE(shown) << c.name;
    EXPECT_EQ(shown.error().code + ": " + shown.error().message, refusal) << c.name;
  }
}

TEST(AssistantPage, OnlyACursorItGaveIsRead) {
  for (const std::string_view bad :
       {R"({"cursor":"x"})", R"({"cursor":"-1"})", R"({"cursor":"2 "})", R"({"cursor":200})",
        R"({"cursor":""})", R"({"page":1})", R"("200")", "[]"}) {
    const auto page = read_assistant_page(core::parse_json(bad));
    ASSERT_FALSE(page) << bad;
    EXPECT_EQ(page.error().code, "INVALID_INPUT") << bad;
  }
  const auto far = read_assistant_page(core::parse_json(R"({"cursor":"99999999999"})"));
  ASSERT_FALSE(far);
  EXPECT_EQ(far.error().code, "TOO_LARGE");
  for (const std::string_view first : {"null", "{}", R"({"cursor":null})"}) {
    const auto page = read_assistant_page(core::parse_json(first));
    ASSERT_TRUE(page) << first;
    EXPECT_EQ(page->offset, 0u) << first;
  }
}

}  // namespace
}  // namespace tavoro::db
