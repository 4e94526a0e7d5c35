#include "db/base/audit.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using AuditTest = test_support::BooksTest;

struct AuditRow {
  SqlValue at, detail, actor_id, actor_name, via;
};

AuditRow last_row(Connection& db) {
  const auto row = query_first_row(db, "SELECT * FROM audit_log ORDER BY id DESC LIMIT 1");
  EXPECT_TRUE(row && *row);
  const RowMap& r = **row;
  return {r.at("at"), r.at("detail"), r.at("actor_id"), r.at("actor_name"), r.at("via")};
}

SqlValue text(const char* value) {
  return SqlValue{std::string(value)};
}

TEST_F(AuditTest, TheDeviceOwnerLeavesTheActorColumnsEmpty) {
  ASSERT_TRUE(write_audit_log(*ctx, "meta.saved", core::Json{{"key", "k"}}));
  const AuditRow row = last_row(db());
  EXPECT_EQ(row.at, text(test_support::kFixedNow));
  EXPECT_EQ(row.detail, text(R"({"key":"k"})"));
  EXPECT_EQ(row.actor_id, SqlValue{});
  EXPECT_EQ(row.actor_name, SqlValue{});
  EXPECT_EQ(row.via, SqlValue{});
}

TEST_F(AuditTest, TheAssistantIsNamedAsSuchOnlyInTheDetail) {
  ctx->session_actor = core::Actor{"m1", "Wanjiku", core::ActorVia::assistant(), {}, {}, {}};
  ctx->till_cashier = TillCashier{"s7", "Otieno", TillRole::Cashier};
  ASSERT_TRUE(write_audit_log(*ctx, "invoice.issued", core::Json{{"id", "inv-1"}}));
  const AuditRow row = last_row(db());
  EXPECT_EQ(row.actor_id, text("m1"));
  EXPECT_EQ(row.actor_name, text("Wanjiku"));
  EXPECT_EQ(row.via, text("ai"));
  EXPECT_EQ(row.detail, text(R"j({"id":"inv-1","actor":{"id":"m1","name":"Wanjiku (assistant)",)j"
                             R"j("via":"ai"},"cashier":{"id":"s7","name":"Otieno"}})j"));
}

TEST_F(AuditTest, ASwitchedInCashierActsWhenNoMemberIsSignedIn) {
  ctx->till_cashier = TillCashier{"s7", "Otieno", TillRole::Manager};
  const core::Json array_detail = core::Json::array({1, 2});
  ASSERT_TRUE(write_audit_log(*ctx, "pos.sale", array_detail));
  const AuditRow row = last_row(db());
  EXPECT_EQ(row.actor_id, text("till:s7"));
  EXPECT_EQ(row.actor_name, text("Otieno"));
  EXPECT_EQ(row.via, SqlValue{});
  EXPECT_EQ(row.detail, text("[1,2]"));  // not an object: left as it is

  ctx->till_cashier->staff_id.clear();
  ASSERT_TRUE(write_audit_log(*ctx, "pos.sale", core::Json(nullptr)));
  EXPECT_EQ(last_row(db()).actor_id, SqlValue{});
  EXPECT_EQ(last_row(db()).detail, text("null"));
}

TEST_F(AuditTest, AnUnreadableClockWritesNothing) {
  host->now = "not a time";
  EXPECT_EQ(write_audit_log(*ctx, "x.y", core::Json::object()).error().message,
            "Invalid clock time");
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 0);
}

}  // namespace
}  // namespace tavoro::db
