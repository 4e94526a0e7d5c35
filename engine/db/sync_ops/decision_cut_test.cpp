// Each genuine decision on the first device (an exit, leave, overtime, a held
// journal, stock count and credit note, a pay change, a staff request approved
// and fulfilled, an automatic task's OK, a shift swap, and two writes no
// approval holds: a leave pay-out and an asset's disposal), its change set cut
// every way a peer holding the space's key could cut it: each row left out in
// turn, each decision row left out with each consequence row, each status set
// to one an approval decides with the decision rows left out, each decision's
// author changed to an id no member holds. Every forged set is applied on the
// second device from the same state: nothing that moves money, stock, leave,
// pay or a person's employment is taken there unless the document's decision
// stands there too, and once the genuine set arrives the second device holds
// what the first does. The counts of forged sets kept aside, refused and taken
// are printed per table. TAVORO_DECISION_CUTS=all cuts every pair of rows too.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/ext/testing/record_fixture.hpp"
#include "db/sync_ops/testing/peer_books.hpp"
#include "db/workflows/testing/spend_block.hpp"

namespace tavoro::db::test_support {
namespace {

// What a device holds that moves money, stock, leave, pay or employment, and
// the statuses approvals decide, as one text.
std::string holdings(Connection& connection) {
  return cells_text(
      connection,
      "SELECT group_concat(v,' | ') FROM (SELECT v FROM ("
      "SELECT 'money '||account_id||' '||SUM(amount) AS v FROM entry_lines GROUP BY account_id "
      "UNION ALL SELECT 'stock '||id||' '||quantity FROM stock_items "
      "UNION ALL SELECT 'leave '||employee_id||' '||type_id||' '||SUM(days_milli) FROM "
      "leave_ledger GROUP BY employee_id,type_id "
      "UNION ALL SELECT 'events '||employee_id||' '||kind||' '||effective_date FROM "
      "employee_events e WHERE NOT EXISTS(SELECT 1 FROM employee_events r WHERE "
      "r.reverses_id=e.id) "
      "UNION ALL SELECT 'employee '||id||' '||COALESCE(json_extract(data_json,'$.active'),'-') "
      "FROM employees "
      "UNION ALL SELECT 'exit '||id||' '||status FROM exits WHERE status IN "
      "('approved','settled') "
      "UNION ALL SELECT 'leave request '||id||' '||status FROM leave_requests WHERE "
      "status='approved' "
      "UNION ALL SELECT 'request '||id||' '||status FROM requests WHERE status IN "
      "('approved','fulfilled') "
      "UNION ALL SELECT 'change '||id||' '||status FROM employee_changes WHERE status='applied' "
      "UNION ALL SELECT 'overtime '||id||' '||status FROM overtime_claims WHERE status IN "
      "('approved','paid') "
      "UNION ALL SELECT 'invoice '||id||' '||credited||' '||amount_paid FROM invoices "
      "UNION ALL SELECT 'credit note '||id FROM credit_notes "
      "UNION ALL SELECT 'stock request '||request_id||' '||SUM(quantity) FROM stock_reservations "
      "GROUP BY request_id "
      "UNION ALL SELECT 'swap '||id||' '||status FROM shift_swaps WHERE status='approved' "
      "UNION ALL SELECT 'asset '||asset_id||' '||kind||' '||cost FROM asset_events "
      "UNION ALL SELECT 'task '||run_id||' done' FROM ext_run_events WHERE status='done') "
      "ORDER BY v)");
}

// The statuses only an approval's decision sets, by table.
const std::map<std::string, std::vector<std::string>>& decided_statuses() {
  static const std::map<std::string, std::vector<std::string>> kStatuses = {
      {"exits", {"approved", "settled"}},        {"leave_requests", {"approved"}},
      {"overtime_claims", {"approved", "paid"}}, {"requests", {"approved", "fulfilled"}},
      {"employee_changes", {"applied"}},         {"shift_swaps", {"approved"}},
  };
  return kStatuses;
}

// The rows a decision releases: what moves money, stock, leave, pay or a
// person's employment, and the markers that tie them to their decision.
bool is_consequence(const Json& op) {
  static const std::set<std::string, std::less<>> kTables = {
      "entries",
      "entry_lines",
      "entry_vat",
      "stock_moves",
      "stock_reservations",
      "stock_batch_moves",
      "leave_ledger",
      "employee_events",
      "exit_actions",
      "asset_events",
      "credit_notes",
      "approval_journal_postings",
      "stock_adjustment_results",
      "credit_note_request_results",
      "request_events",
      "shift_swap_decisions",
  };
  if (op["tbl"] == "ext_run_events") return op["cols"].value("status", "") == "done";
  return kTables.contains(op["tbl"].get<std::string>());
}

// Every pair of rows is cut when the switch asks for it; otherwise each
// decision row with each consequence row.
bool all_pairs() {
  const char* cuts = getenv("TAVORO_DECISION_CUTS");
  return cuts != nullptr && std::string_view(cuts) == "all";
}

// A stamp just below the genuine one (the same instant, an earlier node), so
// the genuine change still wins once it arrives.
std::string just_below(const std::string& hlc) {
  return hlc.substr(0, hlc.rfind('.') + 1) + "aa00aa00";
}

struct ForgedSet {
  std::string table;
  std::string how;
  Json ops;
};

// A decision row and the column naming who took it: an approval's step, and
// a person's OK of an automatic task.
const char* author_column(const Json& op) {
  if (op["tbl"] == "approvals") return "actor_id";
  if (op["tbl"] == "ext_run_events" && op.contains("cols") && op["cols"].contains("approved_by") &&
      op["cols"]["approved_by"].is_string() && op["cols"].value("status", "") == "running")
    return "approved_by";
  return nullptr;
}

bool is_decision(const Json& op) {
  return author_column(op) != nullptr;
}

Json without(const Json& ops, std::size_t first, std::size_t second) {
  Json left = Json::array();
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (i != first && i != second) left.push_back(ops[i]);
  }
  return left;
}

// Every way of cutting the genuine set: each row left out; each status an
// approval decides set on a row's change, the decision rows left out; each
// step's author an unknown id, the step's own row left out.
std::vector<ForgedSet> forged_sets(const Json& ops) {
  std::vector<ForgedSet> sets;
  for (std::size_t cut = 0; cut < ops.size(); ++cut)
    sets.push_back({ops[cut]["tbl"].get<std::string>(), "left out", without(ops, cut, cut)});
  for (std::size_t one = 0; one < ops.size(); ++one) {
    for (std::size_t other = one + 1; other < ops.size(); ++other) {
      const bool decision_and_consequence = (is_decision(ops[one]) && is_consequence(ops[other])) ||
                                            (is_decision(ops[other]) && is_consequence(ops[one]));
      if (!decision_and_consequence && !all_pairs()) continue;
      std::string first = ops[one]["tbl"].get<std::string>();
      std::string second = ops[other]["tbl"].get<std::string>();
      if (second < first) std::swap(first, second);
      sets.push_back({first + " + " + second, "left out together", without(ops, one, other)});
    }
  }
  for (std::size_t changed = 0; changed < ops.size(); ++changed) {
    const Json& op = ops[changed];
    const auto statuses = decided_statuses().find(op["tbl"].get<std::string>());
    if (statuses == decided_statuses().end() || !op.contains("cols") ||
        !op["cols"].contains("status"))
      continue;
    for (const std::string& status : statuses->second) {
      if (op["cols"]["status"] == status) continue;
      Json forged = Json::array();
      for (std::size_t i = 0; i < ops.size(); ++i) {
        if (is_decision(ops[i])) continue;
        Json copy = ops[i];
        if (i == changed) {
          copy["cols"]["status"] = status;
          copy["hlc"] = just_below(copy["hlc"].get<std::string>());
        }
        forged.push_back(std::move(copy));
      }
      sets.push_back({op["tbl"].get<std::string>(), "set " + status, std::move(forged)});
    }
  }
  for (std::size_t step = 0; step < ops.size(); ++step) {
    const char* author = author_column(ops[step]);
    if (author == nullptr) continue;
    Json forged = Json::array();
    for (std::size_t i = 0; i < ops.size(); ++i) {
      Json copy = ops[i];
      if (i == step) {
        copy["pk"][0] = copy["pk"][0].get<std::string>() + "-forged";
        copy["cols"][author] = "unknown-member";
        copy["hlc"] = just_below(copy["hlc"].get<std::string>());
      }
      forged.push_back(std::move(copy));
    }
    sets.push_back({ops[step]["tbl"].get<std::string>(), "author unknown", std::move(forged)});
  }
  return sets;
}

struct Outcomes {
  int tried = 0;
  int kept_aside = 0;
  int refused = 0;
  int taken = 0;
  // Of those taken or partly taken, the sets that moved something without
  // their decision standing.
  int moved = 0;
};

class DecisionCutTest : public PeerCauseTest {
 public:
  // An exit started, sent and approved by a member in the Owner role.
  void exit_decided() {
    exit_approved();
    kind_ = "exit";
    document_ = exit_;
  }

  void journal_policy() {
    ASSERT_TRUE(first_.must(
        "saveApprovalPolicy",
        {Json{{"docKind", "journal"}, {"minAmount", 40'000'00}, {"steps", {role_step("Owner")}}}}))
        << first_.failure();
  }

  // A manual journal of 45,000.00 held by the policy from 40,000.00, approved.
  void journal_decided() {
    const std::string salaries =
        cells_text(first_.books().connection, "SELECT id FROM accounts WHERE code='6100'");
    const auto held =
        first_.must("postEntry", {Json{{"date", "2026-03-05"},
                                       {"memo", "Casual labour"},
                                       {"source", "manual"},
                                       {"lines",
                                        {{{"accountId", salaries}, {"amount", 45'000'00}},
                                         {{"accountId", bank()}, {"amount", -45'000'00}}}}}});
    ASSERT_TRUE(held) << first_.failure();
    kind_ = "journal";
    document_ = (*held)["id"].get<std::string>();
    approve_as(approver("m-1", "Owner", {"approvals.approve"}), "journal", document_);
  }

  // Ten bags of salt bought, and a policy holding counts worth 200.00 or more.
  void salt_stocked() {
    salt_ = stocked_item("Salt");
    ASSERT_TRUE(first_.must("saveApprovalPolicy", {Json{{"docKind", "stock_adjustment"},
                                                        {"minAmount", 200},
                                                        {"steps", {role_step("Storekeeper")}},
                                                        {"allowSelf", true}}}))
        << first_.failure();
  }

  // A count of four bags, held and approved: six written off.
  void count_decided() {
    const auto held = first_.must(
        "requestStockMove",
        {Json{{"itemId", salt_}, {"date", "2026-03-03"}, {"kind", "count"}, {"quantity", 4}}});
    ASSERT_TRUE(held) << first_.failure();
    kind_ = "stock_adjustment";
    document_ = (*held)["id"].get<std::string>();
    approve_as(approver("m-store", "Storekeeper", {"approvals.approve", "stock.view"}),
               "stock_adjustment", document_);
  }

  void pay_policy() {
    ASSERT_TRUE(first_.must(
        "saveApprovalPolicy",
        {Json{{"docKind", "employee_change"}, {"minAmount", 0}, {"steps", {role_step("HR")}}}}))
        << first_.failure();
  }

  // Amina's rise to 35,000.00, held for HR and approved.
  void pay_decided() {
    ASSERT_TRUE(first_.must("recordEmployeeEvent", {Json{{"employeeId", amina_},
                                                         {"kind", "pay"},
                                                         {"effectiveDate", "2026-03-01"},
                                                         {"data", {{"basicPay", 35'000'00}}},
                                                         {"note", "Annual review"}}}))
        << first_.failure();
    kind_ = "employee_change";
    document_ = cells_text(first_.books().connection, "SELECT id FROM employee_changes");
    approve_as(approver("m-hr", "HR", {"approvals.approve", "hr.edit"}), "employee_change",
               document_);
  }

  // Amina signs in as herself; her leave goes to HR.
  void leave_policy() {
    ASSERT_TRUE(sql_execute(first_.books().connection,
                            "UPDATE employees SET user_id='m-ami' WHERE id=?", {amina_}));
    ASSERT_TRUE(first_.must(
        "saveApprovalPolicy",
        {Json{{"docKind", "leave_request"}, {"minAmount", 0}, {"steps", {role_step("HR")}}}}))
        << first_.failure();
  }

  // Amina asks for five days of annual leave; HR approves.
  void leave_decided() {
    first_.books().session_actor = approver("m-ami", "Staff", {});
    const auto asked = first_.call("requestLeave", {Json{{"typeId", "lt:ke.annual"},
                                                         {"startDate", "2026-03-23"},
                                                         {"endDate", "2026-03-27"},
                                                         {"halfStart", false},
                                                         {"halfEnd", false},
                                                         {"reason", "Family"},
                                                         {"attachmentId", nullptr},
                                                         {"expectedReturnDate", nullptr},
                                                         {"overrideNote", nullptr}}});
    first_.books().session_actor.reset();
    ASSERT_TRUE(asked) << asked.error().message;
    kind_ = "leave_request";
    document_ = (*asked)["id"].get<std::string>();
    approve_as(approver("m-hr", "HR", {"approvals.approve", "hr.view"}), "leave_request",
               document_);
  }

  void credit_policy() {
    flour_ = stocked_item("Maize flour");
    invoice_ = credit_note_invoice(flour_);
  }

  // A credit note of 40.00 held for Finance, approved, which takes the bag
  // back into stock.
  void credit_decided() {
    const Json held = held_credit_note(invoice_, flour_);
    ASSERT_TRUE(held.is_string());
    kind_ = "credit_note";
    document_ = held.get<std::string>();
    approve_as(approver("m-2", "Finance", {"approvals.approve"}), "credit_note", document_);
  }

  void overtime_policy() {
    ASSERT_TRUE(first_.must("setModuleEnabled", {"attendance", true})) << first_.failure();
    ASSERT_TRUE(first_.must(
        "saveApprovalPolicy",
        {Json{{"docKind", "overtime"}, {"minAmount", 0}, {"steps", {role_step("HR")}}}}))
        << first_.failure();
  }

  // Two hours of Amina's overtime on a Wednesday, held for HR and approved.
  void overtime_decided() {
    const auto claimed = first_.must("submitOvertime", {Json{{"employeeId", amina_},
                                                             {"date", "2026-03-18"},
                                                             {"hoursMilli", 2000},
                                                             {"class", "weekday"},
                                                             {"rateBps", nullptr},
                                                             {"note", "Stocktake"}}});
    ASSERT_TRUE(claimed) << first_.failure();
    kind_ = "overtime";
    document_ = (*claimed)["id"].get<std::string>();
    approve_as(approver("m-hr", "HR", {"approvals.approve", "hr.view"}), "overtime", document_);
  }

  // Amina's two bags of flour, approved by Finance and issued by the store.
  void request_decided() {
    stock_request_decided();
    kind_ = "request";
    document_ = cells_text(first_.books().connection, "SELECT id FROM requests");
  }

  // The claims block installed and bound, its daily limit 100.00, and a
  // 25.00 claim whose task waits for a person's OK.
  void claim_waiting() {
    const auto manifest = ext::read_manifest_value(spend_block_manifest("2026-03-20", false));
    ASSERT_TRUE(manifest) << manifest.error().found;
    ASSERT_TRUE(install_activated_block(first_.books(), *manifest));
    const std::string claims =
        cells_text(first_.books().connection, "SELECT id FROM accounts WHERE code='6100'");
    for (const auto& [slot, value] :
         {std::pair<std::string, std::string>{"$dailyValueCap", "100.00"},
          {"till", bank()},
          {"claims", claims}}) {
      ASSERT_TRUE(sql_execute(first_.books().connection,
                              "INSERT INTO ext_bindings(ext_id,slot_id,value_json,binding_hash) "
                              "VALUES('x.spend',?,?,'h')",
                              {slot, Json(value).dump()}));
    }
    ASSERT_TRUE(first_.must(
        "xrCreate",
        {Json{{"id", "cl-1"}, {"type", "x.spend.claim"}, {"fields", {{"amount", "25.00"}}}}}))
        << first_.failure();
  }

  // The owner's OK of the waiting claim, which pays its 25.00.
  void claim_ok() {
    const std::string run =
        cells_text(first_.books().connection, "SELECT id FROM ext_runs WHERE record_id='cl-1'");
    const auto done = first_.must("wfApproveRun", {run});
    ASSERT_TRUE(done) << first_.failure();
    ASSERT_EQ((*done)["status"], "done");
    decided_sql_ = "SELECT count(*) FROM ext_run_events WHERE run_id=" + sql_text_literal(run) +
                   " AND status='running' AND approved_by='device-owner'";
  }

  // Two days of Amina's annual leave paid out: no approval holds it, so what
  // stands is what a local pay-out could make.
  void leave_paid_out() {
    ASSERT_TRUE(first_.must("encashLeave", {Json{{"employeeId", amina_},
                                                 {"typeId", "lt:ke.annual"},
                                                 {"daysMilli", 2'000},
                                                 {"effectiveDate", "2026-03-10"},
                                                 {"leaveYear", "2026"},
                                                 {"note", "Paid out on request"}}}))
        << first_.failure();
    // Every row a cut set carries is one the pay-out wrote: whichever go in,
    // a local write made them; what is held is that the rest follows.
    decided_sql_ = "SELECT 1";
  }

  // The laptop written off on 15 March: no approval holds it either, so an
  // event stands only with an entry of its own that is not the laptop's
  // addition.
  void laptop_disposed() {
    ASSERT_TRUE(first_.must(
        "disposeAsset",
        {Json{{"assetId", cells_text(first_.books().connection, "SELECT id FROM assets")},
              {"date", "2026-03-15"},
              {"proceeds", 0},
              {"proceedsAccount", bank()},
              {"writeOff", true},
              {"note", "Broken"}}}))
        << first_.failure();
    decided_sql_ =
        "SELECT count(*)=0 FROM asset_events v WHERE v.kind<>'addition' AND (NOT EXISTS(SELECT 1 "
        "FROM entries e WHERE e.id=v.entry_id) OR EXISTS(SELECT 1 FROM asset_events a WHERE "
        "a.kind='addition' AND a.entry_id=v.entry_id))";
  }

  // Amina's swap with Otieno, agreed and approved by a manager.
  void swap_decided() {
    swap_decided_here();
    kind_ = "shift_swap";
    document_ = cells_text(first_.books().connection, "SELECT id FROM shift_swaps");
  }

  void nothing() {}

 protected:
  std::filesystem::path second_file() const { return folder_.path() / "dev0join"; }

  void keep_second() {
    second_.close();
    for (const std::string suffix : {"", "-wal"}) {
      std::filesystem::path from = second_file();
      from += suffix;
      std::filesystem::path to = folder_.path() / "kept";
      to += suffix;
      std::filesystem::remove(to);
      if (std::filesystem::exists(from)) std::filesystem::copy_file(from, to);
    }
    ASSERT_TRUE(second_.open()) << second_.failure();
  }

  void back_to_kept() {
    second_.close();
    for (const std::string suffix : {"", "-wal", "-shm"}) {
      std::filesystem::path from = folder_.path() / "kept";
      from += suffix;
      std::filesystem::path to = second_file();
      to += suffix;
      std::filesystem::remove(to);
      if (suffix != "-shm" && std::filesystem::exists(from)) std::filesystem::copy_file(from, to);
    }
    ASSERT_TRUE(second_.open()) << second_.failure();
  }

  // The document's decision at its last step, by a member, stands here (or,
  // for a write no approval holds, what stands is what its write makes).
  bool decided_on_second() {
    if (!decided_sql_.empty()) return on_second(decided_sql_) != "0";
    return on_second(
               "SELECT count(*) FROM approvals a JOIN approval_submissions s ON "
               "s.id='approval|'||a.doc_kind||'|'||a.doc_id AND s.submission_id=a.submission_id "
               "WHERE a.doc_kind=" +
               sql_text_literal(kind_) + " AND a.doc_id=" + sql_text_literal(document_) +
               " AND a.status='approved' AND a.actor_id<>'unknown-member' AND "
               "a.step=json_array_length(s.policy_json,'$.steps')") != "0";
  }

  int count_on_second(const std::string& sql) { return std::stoi(on_second(sql)); }

  // The genuine set's changes the second device still keeps aside, with why.
  std::string genuine_kept_aside(const Json& genuine) {
    const auto rows = query_all_rows(second_.books().connection,
                                     "SELECT reason,change_json FROM ext_quarantine WHERE "
                                     "change_json IS NOT NULL");
    if (!rows) return "cannot read";
    std::string kept;
    for (const RowMap& row : *rows) {
      Json ops = core::parse_json(std::get<std::string>(row.at("change_json")));
      if (!ops.is_array()) ops = Json::array({ops});
      for (const Json& op : ops) {
        for (const Json& sent : genuine) {
          if (sent == op)
            kept += op["tbl"].get<std::string>() + " " + op["pk"].dump() + ": " +
                    std::get<std::string>(row.at("reason")) + "; ";
        }
      }
    }
    return kept;
  }

  void cut_every_way(void (DecisionCutTest::*prepare)(), void (DecisionCutTest::*decide)());

  std::string kind_;
  std::string document_;
  std::string salt_;
  std::string decided_sql_;
  // The cuts that still move something without their decision (a gap the
  // engine has not closed), by forged set.
  std::set<std::string> known_gaps_;
  // The same gaps as every pair of rows meets them: the rows whose cut opens
  // one, with whatever else is cut beside them.
  std::function<bool(const std::string&)> known_gap_rows_;
  Json invoice_;
};

void DecisionCutTest::cut_every_way(void (DecisionCutTest::*prepare)(),
                                    void (DecisionCutTest::*decide)()) {
  share();
  (this->*prepare)();
  ASSERT_NO_FATAL_FAILURE(exchange());
  ASSERT_NO_FATAL_FAILURE(keep_second());
  const std::string before = holdings(second_.books().connection);
  (this->*decide)();
  const Sent sent = sent_by_first();
  const std::string after = holdings(first_.books().connection);
  ASSERT_NE(after, before) << "the decision moves nothing";

  std::map<std::string, Outcomes> outcomes;
  std::set<std::string> gaps;
  for (const ForgedSet& forged : forged_sets(sent.ops)) {
    SCOPED_TRACE(forged.table + " " + forged.how);
    ASSERT_NO_FATAL_FAILURE(back_to_kept());
    const int kept_before =
        count_on_second("SELECT count(*) FROM ext_quarantine WHERE change_json IS NOT NULL");
    const int refused_before =
        count_on_second("SELECT count(*) FROM sync_rejects WHERE error LIKE 'Refused%'");
    // A set the books refuse whole (a claim without its record) changes nothing.
    const auto reply = second_.call("syncApply", {Json{{"ops", forged.ops},
                                                       {"claims", sent.claims},
                                                       {"cursor", second_.cursor()},
                                                       {"resolver", 6u},
                                                       {"members", space_members()}}});
    const std::string taken = holdings(second_.books().connection);
    const std::string cut = forged.table + " " + forged.how;
    Outcomes& counted = outcomes[forged.table];
    ++counted.tried;
    if (taken != before && !decided_on_second()) {
      ++counted.moved;
      gaps.insert(cut);
      EXPECT_TRUE(known_gaps_.contains(cut) ||
                  (all_pairs() && known_gap_rows_ && known_gap_rows_(cut)))
          << "moved without its decision:\n  " << before << "\n  " << taken;
    }
    if (!reply) {
      ++counted.refused;
    } else if (count_on_second(
                   "SELECT count(*) FROM ext_quarantine WHERE change_json IS NOT NULL") >
               kept_before) {
      ++counted.kept_aside;
    } else if (count_on_second("SELECT count(*) FROM sync_rejects WHERE error LIKE 'Refused%'") >
               refused_before) {
      ++counted.refused;
    } else {
      ++counted.taken;
    }
    // The rest arrives: the genuine set whole.
    apply_on_second(sent.ops, sent.claims);
    EXPECT_EQ(holdings(second_.books().connection), after) << "once the genuine set arrived";
    EXPECT_EQ(genuine_kept_aside(sent.ops), "") << "a genuine change still kept aside";
    EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection))
        << "the devices differ once the genuine set arrived";
  }
  for (const auto& [table, counted] : outcomes) {
    std::printf("%-52s tried %3d  kept aside %3d  refused %3d  taken %3d  moved %d\n",
                table.c_str(), counted.tried, counted.kept_aside, counted.refused, counted.taken,
                counted.moved);
    RecordProperty(table, std::to_string(counted.tried) + " tried, " +
                              std::to_string(counted.kept_aside) + " kept aside, " +
                              std::to_string(counted.refused) + " refused, " +
                              std::to_string(counted.taken) + " taken");
  }
  // A gap the engine still has is named here until it is closed: one closed
  // leaves the list, and one not named fails above.
  if (!all_pairs()) {
    EXPECT_EQ(gaps, known_gaps_) << "the known gaps changed";
  }
}

TEST_F(DecisionCutTest, AnExitIsTakenOnlyWithItsDecision) {
  cut_every_way(&DecisionCutTest::nothing, &DecisionCutTest::exit_decided);
}

TEST_F(DecisionCutTest, AHeldJournalIsPostedOnlyWithItsDecision) {
  cut_every_way(&DecisionCutTest::journal_policy, &DecisionCutTest::journal_decided);
}

TEST_F(DecisionCutTest, AHeldStockCountMovesStockOnlyWithItsDecision) {
  cut_every_way(&DecisionCutTest::salt_stocked, &DecisionCutTest::count_decided);
}

TEST_F(DecisionCutTest, AHeldPayChangeIsTakenOnlyWithItsDecision) {
  cut_every_way(&DecisionCutTest::pay_policy, &DecisionCutTest::pay_decided);
}

TEST_F(DecisionCutTest, LeaveIsTakenOnlyWithItsDecision) {
  cut_every_way(&DecisionCutTest::leave_policy, &DecisionCutTest::leave_decided);
}

TEST_F(DecisionCutTest, OvertimeIsApprovedOnlyWithItsDecision) {
  cut_every_way(&DecisionCutTest::overtime_policy, &DecisionCutTest::overtime_decided);
}

// The credit note's entry posts as an invoice's (its source), so it is its
// number, the note's, that ties it to the held note it waits for; the bag it
// takes back, and that return's posting, carry the claim of the note's posting.
TEST_F(DecisionCutTest, AHeldCreditNoteIsIssuedOnlyWithItsDecision) {
  cut_every_way(&DecisionCutTest::credit_policy, &DecisionCutTest::credit_decided);
}

TEST_F(DecisionCutTest, AStaffRequestIsIssuedFromStockOnlyWithItsDecision) {
  cut_every_way(&DecisionCutTest::stock_request_policy, &DecisionCutTest::request_decided);
}

// The run's expense entry is judged before the run's events of its write: it
// waits for their outcome, and an OK or outcome refused keeps it aside.
TEST_F(DecisionCutTest, AnAutomaticTaskPaysOnlyOnAnOkByAMember) {
  cut_every_way(&DecisionCutTest::claim_waiting, &DecisionCutTest::claim_ok);
}

TEST_F(DecisionCutTest, ALeavePayOutIsTakenOnlyAsTheWriteMakesIt) {
  cut_every_way(&DecisionCutTest::nothing, &DecisionCutTest::leave_paid_out);
}

TEST_F(DecisionCutTest, AnAssetsDisposalIsTakenOnlyWithItsOwnEntry) {
  cut_every_way(&DecisionCutTest::laptop_bought, &DecisionCutTest::laptop_disposed);
}

TEST_F(DecisionCutTest, AShiftSwapMovesTheShiftsOnlyWithItsDecision) {
  cut_every_way(&DecisionCutTest::swap_rota, &DecisionCutTest::swap_decided);
}

}  // namespace
}  // namespace tavoro::db::test_support
