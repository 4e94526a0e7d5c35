// A dispatch fixture with a small chart for journal tests: drafts written as
// JSON text, accounts, dimensions, a company record and period locks put in
// place with plain SQL, and entries posted through the method or the writer.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/journal.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

// A two-line draft: `amount` from cash to sales unless lines are given.
inline std::string draft_text(std::string_view date = "2024-02-10",
                              std::string_view lines = R"([{"accountId":"cash","amount":500},
                                                        {"accountId":"sales","amount":-500}])",
                              std::string_view extra = "") {
  std::string text = R"({"date":")" + std::string(date) +
                     R"(","memo":"Till takings","source":"manual","lines":)" + std::string(lines);
  if (!extra.empty()) text += "," + std::string(extra);
  return text + "}";
}

inline EntryDraft draft_of(std::string_view text) {
  const core::Json json = core::parse_json(text);
  auto draft = read_entry_draft(json);
  EXPECT_TRUE(draft) << text;
  return draft ? *draft : EntryDraft{};
}

// Helpers are public so that the set-up steps of case tables can use them.
class JournalTest : public DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    add_account("cash", "1000", "asset");
    add_account("sales", "4000", "income");
    add_account("rent", "6000", "expense");
    add_account("old", "1500", "asset", true);
  }

  void add_account(std::string_view id, std::string_view code, std::string_view type,
                   bool archived = false) {
    exec("INSERT INTO accounts(id,code,name,type,archived) VALUES('" + std::string(id) + "','" +
         std::string(code) + "','" + std::string(id) + " account','" + std::string(type) + "'," +
         (archived ? "1" : "0") + ")");
  }

  void add_dimension(std::string_view id, std::string_view kind, bool is_default = false,
                     bool archived = false) {
    exec("INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES('" +
         std::string(id) + "','" + std::string(kind) + "','" + std::string(id) + "','" +
         std::string(id) + "'," + (archived ? "1" : "0") + "," + (is_default ? "1" : "0") + ")");
  }

  // A lock claim as the period lock records one.
  void lock_books(std::string_view date) {
    exec("INSERT INTO doc_claims(id,node,action,effect_json,created_at) VALUES('lock-" +
         std::string(date) + "','','lock','{\"date\":\"" + std::string(date) +
         "\"}','2024-03-01T09:30:00.000Z')");
  }

  void set_company(std::string_view start_date) {
    exec(R"(INSERT INTO meta(key,value) VALUES('company','{"name":"Duka","packId":"ke",)"
         R"("packVersion":"1","currency":"KES","fiscalYearStart":"01-01",)"
         R"("createdAt":"2024-01-01T00:00:00.000Z","startDate":")" +
         std::string(start_date) + R"(","lockDate":null}'))");
  }

  // Posts through the writer, for sources and shapes the method refuses.
  JournalEntry post_direct(EntryDraft draft) {
    auto posted = post_entry(*ctx, std::move(draft));
    EXPECT_TRUE(posted) << posted.error().message;
    return posted ? *posted : JournalEntry{};
  }

  EntryDraft reversal_of(const JournalEntry& entry, core::EntrySource source) {
    auto draft = core::reversal_entry(entry, entry.draft.date, std::nullopt);
    EXPECT_TRUE(draft);
    draft->source = source;
    return *draft;
  }

  core::Result<core::Json> post(std::string_view draft, std::string_view dims = "null") {
    return call("postEntry", "[" + std::string(draft) + "," + std::string(dims) + "]");
  }

  // Posts through the method and answers the entry's id.
  std::string posted_id(std::string_view draft) {
    const auto reply = post(draft);
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? (*reply)["id"].get<std::string>() : std::string();
  }

  std::int64_t rows(std::string_view sql) { return count(sql); }

  JournalEntry entry(std::string_view id) {
    auto found = get_entry(*ctx, id);
    EXPECT_TRUE(found) << found.error().message;
    return found ? *found : JournalEntry{};
  }
};

}  // namespace tavoro::db::test_support
