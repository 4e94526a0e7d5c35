// A books fixture for calls through the engine entry: arguments written as JSON
// text, actors made to measure, and the till and HR tables of domains that have
// not landed created by hand when a test needs them.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/actor.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/entry/entry.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db::test_support {

inline core::Actor member_actor(std::vector<std::string> grants,
                                std::optional<std::vector<std::string>> branches = std::nullopt) {
  return core::Actor{.id = "m-1",
                     .name = "Akinyi",
                     .via = core::ActorVia::direct(),
                     .role = "Custom",
                     .permissions = std::move(grants),
                     .branch_ids = std::move(branches)};
}

inline core::Actor actor_via(core::ActorVia via, std::vector<std::string> grants = {}) {
  core::Actor actor = member_actor(std::move(grants));
  actor.via = std::move(via);
  return actor;
}

inline std::vector<core::Json> json_args(std::string_view text) {
  const core::Json parsed = core::parse_json(text);
  EXPECT_TRUE(parsed.is_array()) << text;
  return parsed.is_array() ? std::vector<core::Json>(parsed.begin(), parsed.end())
                           : std::vector<core::Json>{};
}

// A station session as a host serving cloud books would attach it: verified
// (an identity of that serial) and presenting that link id.
inline LocalEtimsStation local_station(std::string serial, std::string link_id) {
  LocalEtimsStation station;
  station.key = "session-1";
  station.identity.emplace().serial = std::move(serial);
  station.link_id = std::move(link_id);
  return station;
}

// Helpers are public so that the set-up steps of case tables can use them.
class DispatchTest : public BooksTest {
 public:
  BooksContext& books() { return *ctx; }

  core::Result<core::Json> call(std::string_view method, std::string_view args = "[]") {
    return dispatch(*ctx, method, json_args(args));
  }

  core::Result<core::Json> run(std::string_view method, std::vector<core::Json> args) {
    return dispatch(*ctx, method, args);
  }

  // The answer, with the refusal's message as the test's failure when there is one.
  core::Json ok(std::string_view method, std::vector<core::Json> args) {
    const auto reply = run(method, std::move(args));
    EXPECT_TRUE(reply) << method << ": " << reply.error().message;
    return reply ? *reply : core::Json();
  }

  // "<CODE>: <message>" of a refusal, or "answered".
  std::string refusal(std::string_view method, std::vector<core::Json> args) {
    const auto reply = run(method, std::move(args));
    return reply ? "answered" : reply.error().code + ": " + reply.error().message;
  }

  void exec(std::string_view sql) {
    const auto done = sql_execute_batch(db(), sql);
    ASSERT_TRUE(done) << done.error().message;
  }

  void set_module(std::string_view id, bool enabled) {
    const auto done =
        sql_execute(db(), "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES(?,?,?)",
                    {SqlValue(std::string(id)), SqlValue(std::int64_t{enabled ? 1 : 0}),
                     SqlValue(std::string(kFixedNow))});
    ASSERT_TRUE(done) << done.error().message;
  }

  // Each row of the query as its columns joined by " " in column-name order,
  // rows joined by "; ", a null written as `null_text`.
  std::string rows_text(std::string_view sql, SqlParams params = {},
                        std::string_view null_text = "null") {
    const auto rows = query_all_rows(db(), sql, std::move(params));
    EXPECT_TRUE(rows) << sql;
    std::string text;
    if (!rows) return text;
    for (const RowMap& row : *rows) {
      if (!text.empty()) text += "; ";
      std::string cells;
      for (const auto& [name, value] : row) {
        if (!cells.empty()) cells += " ";
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
          cells += std::to_string(*number);
        } else if (const auto* word = std::get_if<std::string>(&value)) {
          cells += *word;
        } else {
          cells += null_text;
        }
      }
      text += cells;
    }
    return text;
  }
};

}  // namespace tavoro::db::test_support
