/*
 * Pins the exact text written for list queries and periods, and checks that a list query parses
 * back to an equal record. Comparing dumped text makes key order part of the contract.
 */
#include "db/ai/read_query_json.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tavoro::db {
namespace {

// What is written reads back as the same query, in declaration order.
TEST(AiQueryJson, ListQueryAndPeriodWriteInDeclarationOrderAndReadBack) {
  // A default query still shows its four empty lists and two false flags.
  EXPECT_EQ(write_list_query(ListQuery{}).dump(),
            R"({"contactIds":[],"accountIds":[],"itemIds":[],"status":[],"mine":false,)"
            R"("includePending":false})");
  // Some optional fields, such as `to` and `max`, stay unset on purpose, so the expected text also
  // proves that they are left out.
  ListQuery full;
  full.from = "2025-01-01";
  full.contact_ids = {"c-1"};
  full.text = "kplc";
  full.min = "1500.00";
  full.branch_id = "b-1";
  full.mine = true;
  full.sort = ReadSort{"amount", true};
  full.cursor = "50";
  full.limit = 25;
  const core::Json written = write_list_query(full);
  EXPECT_EQ(written.dump(),
            R"({"from":"2025-01-01","contactIds":["c-1"],"accountIds":[],"itemIds":[],)"
            R"("status":[],"text":"kplc","min":"1500.00","branchId":"b-1","mine":true,)"
            R"("includePending":false,"sort":{"by":"amount","descending":true},"cursor":"50",)"
            R"("limit":25})");
  // Equality holds only if the parser restores each omitted key as an unset field.
  EXPECT_EQ(parse_list_query(written), full);

  const ReadPeriod period{ReadPreset::LastQuarter, std::nullopt, std::nullopt};
  EXPECT_EQ(write_read_period(period).dump(), R"({"preset":"last_quarter"})");
  EXPECT_EQ(write_read_period(ReadPeriod{std::nullopt, "2025-01-01", "2025-01-31"}).dump(),
            R"({"from":"2025-01-01","to":"2025-01-31"})");
}

}  // namespace
}  // namespace tavoro::db
