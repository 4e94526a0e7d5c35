/*
 * Runs the snapshot and the load that follows it against the fixture's books, with plain SQL in
 * the place of a plan's step. The tests go through one helper that takes the snapshot, sets how
 * many markers it holds, runs the SQL and loads the rows that are new, so the SQL under test has
 * to be handed to the helper; rows written before that call count as already there. Expected
 * records are mostly compared whole, which makes their order and their empty members part of what
 * is checked.
 */
#include "db/ext/plan_step_rows.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using changes::AiCreatedRecord;

// A record with its five optional members empty, the form expected of rows that have only a table,
// an id and a step. Since records are compared whole, a value that turns up in one of the five
// fails the test.
AiCreatedRecord plain_row(std::string table, std::string id, std::size_t step) {
  return AiCreatedRecord{std::move(table), std::move(id), step,         std::nullopt,
                         std::nullopt,     std::nullopt,  std::nullopt, std::nullopt};
}

class PlanStepRowsTest : public test_support::DispatchTest {
 protected:
  // The records of what `sql` wrote, against a snapshot taken just before and
  // cut to (or padded with copies of its last marker up to) `markers`.
  core::Result<std::vector<AiCreatedRecord>> created_by(std::string_view sql, std::size_t step,
                                                        std::size_t markers = 30) {
    auto snapshot = take_plan_step_snapshot(books());
    EXPECT_TRUE(snapshot) << snapshot.error().message;
    if (!snapshot) return std::unexpected(snapshot.error());
    EXPECT_EQ(snapshot->size(), 30U);
    // 30 leaves the snapshot as taken, 10 keeps the markers of the first ten tables, and 31 adds
    // one marker that has no table to pair with.
    snapshot->resize(markers, snapshot->back());
    exec(sql);
    return load_created_record_rows(books(), *snapshot, step);
  }
};

TEST_F(PlanStepRowsTest, EachStepReportsTheRowsItAddedTableByTable) {
  struct Step {
    std::string name;
    std::string sql;
    std::vector<AiCreatedRecord> created;
  };
  // Expected of the last step, hence tag 3. Apart from the plain members a submission's record
  // also carries its submission id.
  AiCreatedRecord submission = plain_row("approval_submissions", "row-2", 3);
  submission.submission_id = "sub-2";
  // The steps share one set of books and build on each other, so their order matters: the second
  // rewrites the line the first one wrote, and the last depends on the first having stored a
  // submission at rowid 10. Its own row gets rowid 2, which a highest-rowid marker would miss;
  // only the key list shows that row-2 is new.
  const std::vector<Step> steps = {
      {"a supplier, a draft bill with its line and a submission",
       "INSERT INTO approval_submissions(id,doc_kind,doc_id,submission_id,policy_json,"
       "fingerprint,requester_id,submitted_at,rowid) VALUES('row-1','bill','b-1','sub-1','{}',"
       "'f','device-owner','2024-03-01',10);"
       "INSERT INTO contacts(id,kind,name) VALUES('c-1','supplier','Mama Mboga');"
       "INSERT INTO bills(requester_id,id,number,contact_id,issue_date,due_date,status,total,"
       "input_json) VALUES('device-owner','b-1','B-1','c-1','2024-03-01','2024-03-31','draft',"
       "116,'{}');"
       "INSERT INTO bill_lines(id,bill_id,line_no,quantity,unit_price,tax_class,net,vat)"
       " VALUES('bl-1','b-1',1,1,100,'standard',100,16)",
       {plain_row("contacts", "c-1", 0), plain_row("bills", "b-1", 0),
        plain_row("bill_lines", "bl-1", 0),
        [] {
          // This row is the first the SQL inserts and the last expected, because records come in
          // table order and not in the order of writing.
          AiCreatedRecord first = plain_row("approval_submissions", "row-1", 0);
          first.submission_id = "sub-1";
          return first;
        }()}},
      {"the draft saved again: its line rewritten under its id, and a second line",
       "DELETE FROM bill_lines WHERE id='bl-1';"
       "INSERT INTO bill_lines(id,bill_id,line_no,quantity,unit_price,tax_class,net,vat)"
       " VALUES('bl-1','b-1',1,2,100,'standard',200,32),('bl-2','b-1',2,1,50,'exempt',50,0)",
       {plain_row("bill_lines", "bl-2", 1)}},
      {"a step that creates nothing", "UPDATE contacts SET phone='0700000000' WHERE id='c-1'", {}},
      {"a submission under a new id with a rowid below the newest",
       "INSERT INTO approval_submissions(id,doc_kind,doc_id,submission_id,policy_json,"
       "fingerprint,requester_id,submitted_at,rowid) VALUES('row-2','bill','b-2','sub-2','{}',"
       "'f','device-owner','2024-03-02',2)",
       {submission}},
  };
  // The index doubles as the step tag, which is why the expected records above carry 0, 1 and 3.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto created = created_by(steps[i].sql, i);
    ASSERT_TRUE(created) << steps[i].name << ": " << created.error().message;
    EXPECT_EQ(*created, steps[i].created) << steps[i].name;
  }
}

TEST_F(PlanStepRowsTest, AStockMovementCarriesItsSignedThousandths) {
  // Written before the helper takes its snapshot, so the item the moves refer to is not counted
  // among the five created records.
  exec(
      "INSERT INTO stock_items(id,key,name,created_at,updated_at) VALUES('i-1','maize','Maize',"
      "'2024-03-01','2024-03-01')");
  const auto created = created_by(
      "INSERT INTO dimensions(id,kind,code,name) VALUES('loc-1','branch','TOWN','Town');"
      "INSERT INTO stock_moves(id,seq,location_id,item_id,date,kind,quantity,unit_cost,balance,"
      "created_at) VALUES('m-1',1,'loc-1','i-1','2024-03-01','sale',2.5,100,0,'2024-03-01'),"
      "('m-2',2,'loc-1','i-1','2024-03-02','purchase',0.0005,100,0,'2024-03-02'),"
      "('m-3',3,'loc-1','i-1','2024-03-03','transfer_out',2.5,100,0,'2024-03-03'),"
      "('m-4',4,'loc-1','i-1','2024-03-04','discard',1e300,100,0,'2024-03-04')",
      4);
  ASSERT_TRUE(created) << created.error().message;
  ASSERT_EQ(created->size(), 5U);
  // The stored quantity is a positive 2.5; the minus in -2500 comes from the move being a sale.
  EXPECT_EQ((*created)[0], (AiCreatedRecord{"stock_moves", "m-1", 4, "i-1", -2500, std::nullopt,
                                            std::nullopt, "2024-03-01"}));
  EXPECT_EQ((*created)[1].quantity_milli, 1);  // halves away from zero
  EXPECT_EQ((*created)[2].quantity_milli, 2500);
  // 1e300 in thousandths is far beyond 64 bits, so the count stops at the limit and keeps the
  // minus of a discard.
  EXPECT_EQ((*created)[3].quantity_milli, -9223372036854775807);  // held within 64 bits
  // The location was inserted ahead of the moves, yet stock_moves comes before dimensions in the
  // fixed table order.
  EXPECT_EQ((*created)[4], plain_row("dimensions", "loc-1", 4));
}

TEST_F(PlanStepRowsTest, TheMarkersPairWithTheFirstTablesByPosition) {
  const std::string sql =
      "INSERT INTO contacts(id,kind,name) VALUES('c-{n}','customer','Wanjiku');"
      "INSERT INTO dimensions(id,kind,code,name) VALUES('d-{n}','branch','B{n}','Branch {n}')";
  // Fills in the placeholder so that each call writes rows under fresh ids: '1' gives c-1 and d-1,
  // '2' gives c-2 and d-2.
  const auto with = [&](char n) {
    std::string text = sql;
    for (std::size_t at = text.find("{n}"); at != std::string::npos; at = text.find("{n}")) {
      text.replace(at, 3, 1, n);
    }
    return text;
  };
  // Both rows are written, but only contacts is among the first ten tables; d-1 goes unreported
  // because dimensions has no marker.
  const auto short_snapshot = created_by(with('1'), 0, 10);
  ASSERT_TRUE(short_snapshot) << short_snapshot.error().message;
  EXPECT_EQ(*short_snapshot, std::vector{plain_row("contacts", "c-1", 0)});
  // The helper takes a new snapshot here, which already holds c-1 and d-1, so only the second pair
  // is expected.
  const auto long_snapshot = created_by(with('2'), 1, 31);
  ASSERT_TRUE(long_snapshot) << long_snapshot.error().message;
  EXPECT_EQ(*long_snapshot,
            (std::vector{plain_row("contacts", "c-2", 1), plain_row("dimensions", "d-2", 1)}));
}

// The contact is a valid new row in an earlier table, but the result is the error alone and not a
// partial list.
TEST_F(PlanStepRowsTest, ARowWithoutATextIdEndsTheRead) {
  const auto created = created_by(
      "INSERT INTO contacts(id,kind,name) VALUES('c-1','customer','Wanjiku');"
      "INSERT INTO dimensions(id,kind,code,name) VALUES(NULL,'branch','TOWN','Town')",
      0);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().code, "STORAGE_ERROR");
}

}  // namespace
}  // namespace tavoro::db
