// The run's life cycle as the book itself enforces it, against direct writes:
// which status moves, edits and deletes each stored state admits.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/base/store.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Gives each test a book with one bill and helpers that write run rows by plain SQL, so that what
// is tested is the database's own refusals and not the engine's checks.
class RunSchemaTest : public test_support::PurchaseTest {
 protected:
  void SetUp() override {
    PurchaseTest::SetUp();
    const Json bill = created(bill_input(contact("Acme"), Json::array({line(1'000, 0)})));
    bill_id_ = bill["id"].get<std::string>();
  }

  // A run stored in `status` with one pending line of the bill.
  void stand_run(std::string_view status, std::string_view snapshot = "NULL",
                 const std::string& id = "run-1") {
    // The snapshot is spliced in as SQL text while the id and status are bound. That lets the
    // default mean a real NULL, and it means a JSON snapshot must be passed with its quotes, as in
    // "'{}'".
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO payment_runs(requester_id,id,status,input_json,"
                            "snapshot_json,created_at) VALUES('owner',?,?,'{}'," +
                                std::string(snapshot) + ",'2024-03-01T00:00:00Z')",
                            {id, std::string(status)}));
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO payment_run_lines(id,run_id,bill_id,amount,status) "
                            "VALUES(?,?,?,500,'pending')",
                            {"line-" + id, id, bill_id_}));
  }

  // The error code of the statement, or "ok".
  std::string outcome(std::string_view sql) {
    // Gives the error code itself, so a test can tell a refused change, RECORD_KEPT, from a broken
    // rule on inserted values, CONSTRAINT.
    const auto done = sql_execute(db(), sql);
    return done ? "ok" : done.error().code;
  }

  std::string bill_id_;
};

// Besides the forward moves, the table holds one permitted step back, from pending_approval to
// draft, and a cancelled run being set to cancelled again, which passes because nothing moves.
TEST_F(RunSchemaTest, StoredStatesOnlyMoveForward) {
  struct Case {
    std::string_view from;
    std::string_view to;
    bool allowed;
  };
  const Case cases[] = {
      {"draft", "paid", true},
      {"draft", "pending_approval", true},
      {"pending_approval", "draft", true},
      {"approved", "draft", false},
      {"approved", "pending_approval", false},
      {"approved", "file_produced", true},
      {"file_produced", "approved", false},
      {"file_produced", "paid", true},
      {"paid", "file_produced", false},
      {"paid", "cancelled", true},
      {"cancelled", "draft", false},
      {"cancelled", "paid", false},
      {"cancelled", "cancelled", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + std::string(c.to));
    // Each case gets a run of its own, run-1 to run-13, because a refused or final state could not
    // be put back for the next case. The line's id is built from the run's id, so it stays unique
    // as well.
    const std::string id = "run-" + std::to_string(++n);
    stand_run(c.from, "NULL", id);
    EXPECT_EQ(
        outcome("UPDATE payment_runs SET status='" + std::string(c.to) + "' WHERE id='" + id + "'"),
        c.allowed ? "ok" : "RECORD_KEPT");
  }
}

// The steps build on each other with a single run in the book, which is why the statements need no
// WHERE clause.
TEST_F(RunSchemaTest, HistoryIsKeptOutsideDraft) {
  stand_run("draft");
  // A draft's input and lines are rewritten by its edits; its history is not.
  EXPECT_EQ(outcome("UPDATE payment_runs SET input_json='{\"a\":1}'"), "ok");
  // Even in a draft a line's amount cannot be changed in place, while its status and note can.
  // Deleting the line is allowed, so a different amount means a new line.
  EXPECT_EQ(outcome("UPDATE payment_run_lines SET amount=400"), "RECORD_KEPT");
  EXPECT_EQ(outcome("UPDATE payment_run_lines SET status='paid',failure_note='x'"), "ok");
  EXPECT_EQ(outcome("DELETE FROM payment_runs"), "RECORD_KEPT");
  EXPECT_EQ(outcome("DELETE FROM payment_run_lines"), "ok");

  // The delete above left the run without lines. Without this one, the later DELETE would touch no
  // row and could not show a refusal.
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO payment_run_lines(id,run_id,bill_id,amount,status) "
                          "VALUES('line-2','run-1',?,500,'pending')",
                          {bill_id_}));
  // Leaves draft and sets the snapshot in one statement. Everything below depends on it, hence the
  // assertion that stops the test.
  ASSERT_EQ(outcome("UPDATE payment_runs SET status='pending_approval',snapshot_json='{}'"), "ok");
  EXPECT_EQ(outcome("UPDATE payment_runs SET input_json='{\"a\":2}'"), "RECORD_KEPT");
  // Writing the same input again is no edit.
  EXPECT_EQ(outcome("UPDATE payment_runs SET input_json=input_json"), "ok");
  EXPECT_EQ(outcome("UPDATE payment_runs SET snapshot_json='{\"b\":1}'"), "RECORD_KEPT");
  EXPECT_EQ(outcome("DELETE FROM payment_run_lines"), "RECORD_KEPT");
  // A line's outcome can still be recorded once the run has left draft, although the line can no
  // longer be deleted.
  EXPECT_EQ(outcome("UPDATE payment_run_lines SET status='failed',failure_note='Bank refused'"),
            "ok");
  // The one reset: a rejection puts the run back to draft without its snapshot.
  EXPECT_EQ(outcome("UPDATE payment_runs SET status='approved',snapshot_json=NULL"), "RECORD_KEPT");
  // The refused update before this left the run in pending_approval with its snapshot, so here
  // clearing the snapshot is accepted together with the move to draft.
  EXPECT_EQ(outcome("UPDATE payment_runs SET status='draft',snapshot_json=NULL"), "ok");
}

TEST_F(RunSchemaTest, ProducedFilesAndSettlementsArePermanent) {
  stand_run("approved", "'{}'");
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO payment_run_files(id,run_id,layout_id,file_json) "
                          "VALUES('paymentrunfile:run-1:kcb','run-1','kcb','{}')"));
  // A second file for the same run and layout is refused even under a different id.
  EXPECT_EQ(outcome("INSERT INTO payment_run_files(id,run_id,layout_id,file_json) "
                    "VALUES('other','run-1','kcb','{}')"),
            "CONSTRAINT");
  EXPECT_EQ(outcome("UPDATE payment_run_files SET file_json='{\"x\":1}'"), "RECORD_KEPT");
  EXPECT_EQ(outcome("DELETE FROM payment_run_files"), "RECORD_KEPT");
  // The status is not touched here, so an approved run cannot simply lose its snapshot.
  EXPECT_EQ(outcome("UPDATE payment_runs SET snapshot_json=NULL"), "RECORD_KEPT");
  // The layout is new for this run, and the text that is not JSON gets the row refused.
  EXPECT_EQ(outcome("INSERT INTO payment_run_files(id,run_id,layout_id,file_json) "
                    "VALUES('paymentrunfile:run-1:x','run-1','x','not json')"),
            "CONSTRAINT");

  stand_bill_payment(bill(bill_id_), 500, "pay-1");
  // Selecting from bills supplies the bill's id without a bound parameter, which outcome does not
  // take. The book holds one bill, so one settlement is written.
  ASSERT_EQ(outcome("INSERT INTO payment_run_settlements(id,run_id,bill_id,payment_id) "
                    "SELECT 'set-1','run-1',id,'pay-1' FROM bills"),
            "ok");
  // Refused although the value stays the same, unlike a run's input, where writing the same text
  // again is accepted.
  EXPECT_EQ(outcome("UPDATE payment_run_settlements SET payment_id='pay-1'"), "RECORD_KEPT");
  EXPECT_EQ(outcome("DELETE FROM payment_run_settlements"), "RECORD_KEPT");
}

}  // namespace
}  // namespace tavoro::db
