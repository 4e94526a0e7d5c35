// A book with device sync at hand: turning sync on through the entry with a
// state made to measure, and writes run as the engine runs them (one write
// transaction each), so captured changes get their transaction numbers.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/base/write_transaction.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

inline constexpr std::string_view kSyncFields =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

// The fixed host's time, 2024-03-01T09:30:00.000Z, in Unix milliseconds.
inline constexpr std::int64_t kFixedNowMs = 1'709'285'400'000;

inline core::Json test_state_json(std::string_view space = "space-1",
                                  std::string_view node = "ab12cd34") {
  // Numbers as the entry reads them from the interface's text: without a sign.
  return core::Json{{"v", 1u},      {"spaceId", space}, {"businessId", "duka2024"},
                    {"node", node}, {"series", "A"},    {"cursor", 0u}};
}

inline core::Json turn_on_json(bool seed, std::string_view space = "space-1") {
  return core::Json{{"state", test_state_json(space)}, {"key", "c2VjcmV0"}, {"seed", seed}};
}

class SyncTest : public DispatchTest {
 public:
  core::Json turn_on(bool seed = false, std::string_view space = "space-1") {
    return ok("syncTurnOn", {turn_on_json(seed, space)});
  }

  // Runs the statements as one write of the engine.
  void write(std::string_view sql) {
    const auto done = write_transaction(
        *ctx, [&](BooksContext& books) { return sql_execute_batch(books.connection, sql); });
    ASSERT_TRUE(done) << sql << ": " << done.error().message;
  }

  void add_contact(std::string_view id, std::string_view name) {
    write("INSERT INTO contacts(id,kind,name) VALUES('" + std::string(id) + "','customer','" +
          std::string(name) + "')");
  }

  std::string outbox() {
    return rows_text("SELECT txn,tbl,pk,op,cols FROM sync_outbox ORDER BY id");
  }
};

}  // namespace tavoro::db::test_support
