// Location documents: one movement per line under one id, the same document
// answered again without writing, other details refused, and every refusal
// leaving nothing behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Expected whenever the input can't be read as a document at all, as opposed to the specific
// messages for a readable document that breaks a rule.
const std::string kDocumentFields =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

// Each test starts with two locations, a and b, and two tracked items: salt, which has stock at b
// only, and rice, which has none.
class LocationDocumentTest : public test_support::StockTest {
 public:
  void SetUp() override {
    StockTest::SetUp();
    set_module("locations", true);
    exec(
        "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
        "('a','branch','A','Shop',0,1),('b','branch','B','Store',0,0)");
    // Opens 4 salt at a unit cost of 50 at b, before the documents' date. Location a thus starts
    // at zero, which the issue test depends on.
    salt = item(
        "Salt",
        Json{{"openingQuantity", 4}, {"cost", 50}, {"locationId", "b"}, {"date", "2024-03-01"}});
    rice = item("Rice");
    bank = account("1020");
  }

  // A valid document for location a under the fixed id doc-1, so two calls in one test describe
  // the same document id. Members in more replace the defaults or are added, even ones the input
  // doesn't know.
  Json document(std::string_view kind, Json lines, Json more = Json::object()) {
    Json in = {{"id", "doc-1"},
               {"kind", kind},
               {"date", "2024-03-05"},
               {"lines", lines},
               {"counterAccountId", bank},
               {"note", "GRN 12"},
               {"locationId", "a"}};
    for (auto& [key, value] : more.items()) in[key] = value;
    return in;
  }

  // The movements at one location in the order they were made, each as "item kind quantity@cost",
  // so one string checks lines, kinds and costs together.
  std::string moves_at(std::string_view location) {
    return rows_text(
        "SELECT i.name || ' ' || m.kind || ' ' || m.quantity || '@' || m.unit_cost AS a "
        "FROM stock_moves m JOIN stock_items i ON i.id=m.item_id WHERE m.location_id=? "
        "ORDER BY m.seq",
        {std::string(location)});
  }

  std::string salt;
  std::string rice;
  std::string bank;
};

// Covers the three ways a used id can be met: sent again in another spelling, read back, and sent
// with other details.
TEST_F(LocationDocumentTest, TheSameDocumentSentAgainIsAnsweredWithoutWriting) {
  const Json first =
      ok("recordLocationDocument",
         {document("bill_receipt",
                   Json::array({Json{{"itemId", salt}, {"quantity", 2}, {"unitCost", 80}},
                                Json{{"itemId", rice}, {"quantity", 1.5}, {"unitCost", 20}}}))});
  ASSERT_EQ(first["movementIds"].size(), 2u);
  EXPECT_EQ(first["entryIds"].size(), 2u);
  EXPECT_EQ(first["effective"], true);
  EXPECT_EQ(moves_at("a"), "Salt purchase 2.0@80; Rice purchase 1.5@20");
  // Taken after the first recording, so any write by the repeat, the read or the refused change
  // would show as a difference.
  const std::string before = written();
  // The members in another order, the quantity spelled 2.0, an absent
  // optional member given as null: the same document.
  const Json again = ok(
      "recordLocationDocument",
      {Json{{"note", "GRN 12"},
            {"contactId", nullptr},
            {"lines", Json::array({Json{{"unitCost", 80}, {"quantity", 2.0}, {"itemId", salt}},
                                   Json{{"itemId", rice}, {"quantity", 1.5}, {"unitCost", 20}}})},
            {"locationId", "a"},
            {"counterAccountId", bank},
            {"date", "2024-03-05"},
            {"kind", "bill_receipt"},
            {"id", "doc-1"}}});
  // Both spellings are read into the same typed input, and the canonical text is built from that:
  // 2 and 2.0 are one double, and a null contact is an absent one.
  EXPECT_EQ(again, first);
  EXPECT_EQ(ok("getLocationDocument", {"doc-1"}), first);
  EXPECT_EQ(written(), before);
  // Only the salt quantity differs, 3 instead of 2, which is enough to change the text.
  const Json changed = document(
      "bill_receipt", Json::array({Json{{"itemId", salt}, {"quantity", 3}, {"unitCost", 80}},
                                   Json{{"itemId", rice}, {"quantity", 1.5}, {"unitCost", 20}}}));
  EXPECT_EQ(refusal("recordLocationDocument", {changed}),
            "INVALID_INPUT: This receipt or issue id already has different details");
  EXPECT_EQ(written(), before);
}

// The cases stop at different depths: reading the input, the document's own checks, and the
// recording of a line when earlier ones may already be written.
TEST_F(LocationDocumentTest, RefusalsLeaveNothingBehind) {
  item("Delivery", Json{{"trackQuantity", false}});
  const std::string delivery = rows_text("SELECT id AS a FROM stock_items WHERE name='Delivery'");
  Json many = Json::array();
  // One line above the limit of 500. The lines are otherwise valid, so only their count can cause
  // the refusal.
  for (int i = 0; i < 501; ++i) many.push_back(Json{{"itemId", salt}, {"quantity", 1}});
  Json no_note = document("bill_receipt", Json::array({Json{{"itemId", salt}, {"quantity", 1}}}));
  // A missing note fails while the fields are read, whereas a note of spaces is readable and fails
  // at the later check. That is why the two expect different messages.
  no_note.erase("note");
  const Json one_salt = Json::array({Json{{"itemId", salt}, {"quantity", 1}}});
  struct Case {
    const char* name;
    Json input;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"no lines", document("bill_receipt", Json::array()),
       "INVALID_INPUT: Enter between 1 and 500 stock lines"},
      {"501 lines", document("bill_receipt", many),
       "INVALID_INPUT: Enter between 1 and 500 stock lines"},
      {"a note of spaces", document("bill_receipt", one_salt, {{"note", "   "}}),
       "INVALID_INPUT: Add a document reference or note"},
      {"a note too long", document("bill_receipt", one_salt, {{"note", std::string(4097, 'n')}}),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"no note at all", no_note, kDocumentFields},
      {"a member it does not know", document("bill_receipt", one_salt, {{"supplier", "Mama"}}),
       kDocumentFields},
      {"a kind it does not know", document("transfer", one_salt), kDocumentFields},
      {"an untracked item after a good line",
       document("request_issue", Json::array({Json{{"itemId", salt}, {"quantity", 1}},
                                              Json{{"itemId", delivery}, {"quantity", 1}}})),
       "INVALID_INPUT: Choose a tracked item"},
      {"the in-transit location",
       document("bill_receipt", one_salt, {{"locationId", "stock-in-transit"}}),
       "INVALID_INPUT: Use a transfer to move goods in transit"},
      {"an issue of more than the item holds",
       document("request_issue", Json::array({Json{{"itemId", salt}, {"quantity", 5}}})),
       "STOCK_CONFIRMATION_REQUIRED: This sale oversells stock. Confirm to continue."},
  };
  // With negative stock disallowed, issuing 5 salt when the item holds 4 in all is refused.
  ok("setBusinessProfile", {Json{{"allowNegativeStock", false}}});
  // Taken after the setup above, so the items and the profile change don't count as something a
  // refusal left behind.
  const std::string before = written();
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("recordLocationDocument", {c.input}), c.refusal) << c.name;
    // Compared after every case, so a leftover is reported under the name of the case that caused
    // it.
    EXPECT_EQ(written(), before) << c.name;
  }
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM location_documents"), "0");
  // Since no refusal used up doc-1, reading it finds nothing.
  EXPECT_EQ(refusal("getLocationDocument", {"doc-1"}), "INVALID_INPUT: Stock document not found");
}

// The oversell check looks at the item as a whole: 3 of the 4 salt held at b cover an issue from
// a, so it goes through and a falls to -3.
TEST_F(LocationDocumentTest, AnIssueMayEmptyOneLocationWhileTheItemHasStock) {
  // Without unit costs the goods move at the item's average cost.
  const Json issued =
      ok("recordLocationDocument",
         {document("request_issue", Json::array({Json{{"itemId", salt}, {"quantity", 3}}}))});
  EXPECT_EQ(moves_at("a"), "Salt discard 3.0@50");
  EXPECT_EQ(ok("stockQuantityAtLocation", {salt, "a", "2024-03-05"}), -3.0);
  // The location going below zero isn't refused but leaves one audit row.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM audit_log WHERE action='stock.negative_location'"),
            "1");
  ASSERT_EQ(issued["entryIds"].size(), 1u);
  // The entry carries 3 × 50 = 150, out of stock account 1300 and against the document's counter
  // account 1020.
  EXPECT_EQ(entry_lines(issued["entryIds"][0]), "1300 -150; 1020 150");
}

// Walks through the ordering of get_location_document: two standing rows, then one, then none.
TEST_F(LocationDocumentTest, ARecordingWhoseClaimLostGivesWayToTheWinner) {
  const Json first =
      ok("recordLocationDocument",
         {document("bill_receipt", Json::array({Json{{"itemId", rice}, {"quantity", 1}}}))});
  // Another device recorded the same document offline; its claim won.
  exec(
      "INSERT INTO doc_claims(id,node,action,effect_json,created_at) VALUES "
      "('other-claim','other','stock.document','{}','2024-03-05T00:00:00Z');"
      "INSERT INTO location_documents(document_id,id,claim_id,data_json,result_json) VALUES "
      "('doc-1','other-row','other-claim','{}','[\"other-move\"]')");
  // The claim id of this device is generated, so it is looked up as the one that doesn't belong to
  // the inserted row.
  const std::string mine =
      rows_text("SELECT claim_id AS a FROM location_documents WHERE id<>'other-row'");
  // Neither claim has lost yet, so the later rowid decides and the inserted row is answered.
  EXPECT_EQ(ok("getLocationDocument", {"doc-1"})["movementIds"], Json::array({"other-move"}));
  exec(
      "INSERT INTO claim_losses(claim_id,winner,reason,created_at) VALUES ('other-claim',NULL,"
      "'stale','2024-03-06T00:00:00Z')");
  // With other-claim lost, the older row is the only one standing and the first answer returns
  // unchanged.
  EXPECT_EQ(ok("getLocationDocument", {"doc-1"}), first);
  exec("INSERT INTO claim_losses(claim_id,winner,reason,created_at) VALUES ('" + mine +
       "','other-claim','stale','2024-03-06T00:00:00Z')");
  const Json lost = ok("getLocationDocument", {"doc-1"});
  // With both claims lost the latest row is still answered rather than "not found", but marked as
  // not effective.
  EXPECT_EQ(lost["effective"], false);
  EXPECT_EQ(lost["movementIds"], Json::array({"other-move"}));
}

}  // namespace
}  // namespace tavoro::db
