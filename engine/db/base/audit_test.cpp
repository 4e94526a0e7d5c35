/*
 * Checks what write_audit_log stores: the time, the detail and the three actor columns, for the
 * device owner, the assistant and a co-actor supplied by a domain state. The tests set the actor
 * or the state on the fixture's context, write, and read the newest row back.
 */
#include "db/base/audit.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "db/base/books_context.hpp"
#include "db/base/domain_states.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

const AuditAction kMetaSaved{"meta.saved", kAuditOpen};
const AuditAction kInvoiceIssued{"invoice.issued", kAuditOpen};
const AuditAction kPosSale{"pos.sale", kAuditOpen};
const AuditAction kXy{"x.y", kAuditOpen};

using AuditTest = test_support::BooksTest;

struct AuditRow {
  SqlValue at, detail, actor_id, actor_name, via;
};

// The highest id is the latest write. Columns are compared as SqlValue, where a default-made one
// stands for NULL.
AuditRow last_row(Connection& db) {
  const auto row = query_first_row(db, "SELECT * FROM audit_log ORDER BY id DESC LIMIT 1");
  EXPECT_TRUE(row && *row);
  const RowMap& r = **row;
  return {r.at("at"), r.at("detail"), r.at("actor_id"), r.at("actor_name"), r.at("via")};
}

SqlValue text(const char* value) {
  return SqlValue{std::string(value)};
}

// A domain state that has switched someone in.
struct SwitchedIn final : DomainStateHooks {
  std::optional<AuditCoActor> who;
  std::optional<AuditCoActor> audit_co_actor() const override { return who; }
};

// The two ids differ on purpose: "s7" goes into the detail block, while the actor_id column gets
// "desk:s7".
AuditCoActor clerk(std::string id) {
  return {.detail_key = "clerk", .id = id, .name = "Otieno", .actor_id = "desk:" + id};
}

TEST_F(AuditTest, TheDeviceOwnerLeavesTheActorColumnsEmpty) {
  ASSERT_TRUE(write_audit_log(*ctx, kMetaSaved, core::Json{{"key", "k"}}));
  const AuditRow row = last_row(db());
  EXPECT_EQ(row.at, text(test_support::kFixedNow));
  EXPECT_EQ(row.detail, text(R"({"key":"k"})"));
  EXPECT_EQ(row.actor_id, SqlValue{});
  EXPECT_EQ(row.actor_name, SqlValue{});
  EXPECT_EQ(row.via, SqlValue{});
}

TEST_F(AuditTest, TheAssistantIsNamedAsSuchOnlyInTheDetail) {
  ctx->session_actor = core::Actor{"m1", "Wanjiku", core::ActorVia::assistant(), {}, {}, {}};
  // With a member and a co-actor both present, the member fills the actor columns and the co-actor
  // appears only in the detail.
  ctx->state<SwitchedIn>().who = clerk("s7");
  ASSERT_TRUE(write_audit_log(*ctx, kInvoiceIssued, core::Json{{"id", "inv-1"}}));
  const AuditRow row = last_row(db());
  EXPECT_EQ(row.actor_id, text("m1"));
  EXPECT_EQ(row.actor_name, text("Wanjiku"));
  EXPECT_EQ(row.via, text("ai"));
  // Compared as text, so order counts: the event's own members, then actor, then the co-actor's
  // block.
  EXPECT_EQ(row.detail, text(R"j({"id":"inv-1","actor":{"id":"m1","name":"Wanjiku (assistant)",)j"
                             R"j("via":"ai"},"clerk":{"id":"s7","name":"Otieno"}})j"));
}

TEST_F(AuditTest, ASwitchedInCoActorActsWhenNoMemberIsSignedIn) {
  ctx->state<SwitchedIn>().who = clerk("s7");
  const core::Json array_detail = core::Json::array({1, 2});
  ASSERT_TRUE(write_audit_log(*ctx, kPosSale, array_detail));
  const AuditRow row = last_row(db());
  EXPECT_EQ(row.actor_id, text("desk:s7"));
  EXPECT_EQ(row.actor_name, text("Otieno"));
  EXPECT_EQ(row.via, SqlValue{});
  EXPECT_EQ(row.detail, text("[1,2]"));  // not an object: left as it is

  // An object takes the co-actor's block even when it is empty, unlike the array above.
  ASSERT_TRUE(write_audit_log(*ctx, kPosSale, core::Json::object()));
  EXPECT_EQ(last_row(db()).detail, text(R"({"clerk":{"id":"s7","name":"Otieno"}})"));

  // With nobody signed or switched in, the actor is NULL again. A JSON null detail is stored as
  // the text null, not as SQL NULL.
  ctx->state<SwitchedIn>().who.reset();
  ASSERT_TRUE(write_audit_log(*ctx, kPosSale, core::Json(nullptr)));
  EXPECT_EQ(last_row(db()).actor_id, SqlValue{});
  EXPECT_EQ(last_row(db()).detail, text("null"));
}

TEST_F(AuditTest, AnUnreadableClockWritesNothing) {
  host->now = "not a time";
  EXPECT_EQ(write_audit_log(*ctx, kXy, core::Json::object()).error().message, "Invalid clock time");
  // The failed write must leave no row behind.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 0);
}

}  // namespace
}  // namespace tavoro::db
