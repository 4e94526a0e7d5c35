/*
 * Exercises the till's session state on a test book, through real write transactions and audit
 * rows. One test makes wrong-PIN records inside a write that is refused, then checks that the rows
 * come back after the rollback and that a committed write adds no copies. The other switches
 * cashiers in and reads the newest audit row to see who is named. Both reach the state through the
 * book's context, so the cashier set in one step stays in force for the steps after it.
 */
#include "db/pos/pos_session.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

const AuditAction kPosSale{"pos.sale", kAuditOpen};

using PosSessionTest = test_support::BooksTest;

const core::EngineError kSaleRefused = core::invalid_input("The body refuses");

// Stands for the ordinary work of a write; its meta row shows whether the rollback really
// happened.
Status put_sale(BooksContext& books) {
  TAVORO_TRY(sql_execute(books.connection, "INSERT INTO meta(key,value) VALUES('sale','v')"));
  return {};
}

TEST_F(PosSessionTest, WrongPinRecordsOutliveTheirRolledBackWrite) {
  const PinGuardValue locked{5, "2024-03-01T09:45:00.000Z"};
  const auto count_pin_events = [this] {
    return count("SELECT count(*) FROM audit_log WHERE action='pos.pin_locked'");
  };
  // What the till's PIN check does inside a write.
  const auto wrong_pin = [&locked](BooksContext& c) -> Status {
    // Each guard row and lock event is both written to the book and remembered in the session. The
    // rollback undoes the first, and the second is what the replay reads.
    PosSession& till = c.state<PosSession>();
    TAVORO_TRY(save_pin_guard(c, "till:front", {4, std::nullopt}));
    till.pin_guard_records["till:front"] = {4, std::nullopt};
    TAVORO_TRY(save_pin_guard(c, "till:front", locked));
    // Replaces the value 4 under the same scope, so the replay must bring back 5 failures with the
    // lock time.
    till.pin_guard_records["till:front"] = locked;
    const core::Json detail{{"scope", "till:front"}};
    TAVORO_TRY(write_audit_log(c, kAuditPosPinLocked, detail));
    till.pin_lock_details.push_back(detail);
    return {};
  };
  EXPECT_EQ(write_transaction(*ctx,
                              [&wrong_pin](BooksContext& c) -> Status {
                                TAVORO_TRY(wrong_pin(c));
                                TAVORO_TRY(put_sale(c));
                                return std::unexpected(kSaleRefused);
                              }),
            std::unexpected(kSaleRefused));
  const PosSession& till = ctx->state<PosSession>();
  EXPECT_TRUE(till.pin_guard_records.empty());
  EXPECT_TRUE(till.pin_lock_details.empty());
  // The sale row is gone while the guard row stands, so the guard was written again and did not
  // merely escape the rollback.
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key='sale'"), 0);
  EXPECT_EQ(count("SELECT failures FROM pos_pin_guard WHERE scope='till:front'"), 5);
  EXPECT_EQ(query_scalar(db(), "SELECT locked_until FROM pos_pin_guard"),
            SqlValue{*locked.locked_until});
  // The event written inside the write was undone, so the one counted here is the replayed one.
  EXPECT_EQ(count_pin_events(), 1);

  // A write that commits keeps its own rows and writes nothing again.
  ASSERT_TRUE(write_transaction(*ctx, wrong_pin));
  // One event from the replay above and one from this commit; a replay after the commit would make
  // it 3.
  EXPECT_EQ(count_pin_events(), 2);
  EXPECT_TRUE(till.pin_guard_records.empty());
}

TEST_F(PosSessionTest, ASwitchedInCashierIsNamedOnAuditRows) {
  const auto last = [this](const char* column) {
    return query_scalar(
        db(), std::string("SELECT ") + column + " FROM audit_log ORDER BY id DESC LIMIT 1");
  };
  // With no session actor, the cashier fills the actor columns as well as the detail.
  set_till_cashier(*ctx, TillCashier{"s7", "Otieno", TillRole::Manager});
  ASSERT_TRUE(write_audit_log(*ctx, kPosSale, core::Json{{"id", "sale-1"}}));
  EXPECT_EQ(last("actor_id"), SqlValue{std::string("till:s7")});
  EXPECT_EQ(last("actor_name"), SqlValue{std::string("Otieno")});
  EXPECT_EQ(last("detail"),
            SqlValue{std::string(R"({"id":"sale-1","cashier":{"id":"s7","name":"Otieno"}})")});

  // A signed-in member acts; the cashier is still named in the detail.
  ctx->session_actor = core::Actor{"m1", "Wanjiku", core::ActorVia::direct(), {}, {}, {}};
  // The member now takes the actor columns, and the cashier moves to the detail alone.
  ASSERT_TRUE(write_audit_log(*ctx, kPosSale, core::Json::object()));
  EXPECT_EQ(last("actor_id"), SqlValue{std::string("m1")});
  EXPECT_EQ(last("detail"), SqlValue{std::string(R"({"actor":{"id":"m1","name":"Wanjiku",)"
                                                 R"("via":null},"cashier":{"id":"s7",)"
                                                 R"("name":"Otieno"}})")});

  // A cashier without a staff id is nobody to name.
  ctx->session_actor.reset();
  set_till_cashier(*ctx, TillCashier{"", "Otieno", TillRole::Cashier});
  ASSERT_TRUE(write_audit_log(*ctx, kPosSale, core::Json::object()));
  // With neither a session actor nor a cashier to name, the actor column is null and the detail
  // gains no keys.
  EXPECT_EQ(last("actor_id"), SqlValue{});
  EXPECT_EQ(last("detail"), SqlValue{std::string("{}")});
}

}  // namespace
}  // namespace tavoro::db
