// Each genuine decision on the first device (an exit, leave, overtime, a held
// journal, stock count and credit note, a pay change), its change set
// cut every way a peer holding the space's key could cut it: each row left
// out in turn, each status set to one an approval decides with the decision
// rows left out, each step's author changed to an id no member holds. Every
// forged set is applied on the second device from the same state: nothing that
// moves money, stock, leave, pay or a person's employment is taken there
// unless the document's decision stands there too, and once the genuine set
// arrives the second device holds what the first does. The counts of forged
// sets kept aside, refused and taken are printed per table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/sync_ops/testing/peer_books.hpp"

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
      "GROUP BY request_id) ORDER BY v)");
}

// The statuses only an approval's decision sets, by table.
const std::map<std::string, std::vector<std::string>>& decided_statuses() {
  static const std::map<std::string, std::vector<std::string>> kStatuses = {
      {"exits", {"approved", "settled"}},        {"leave_requests", {"approved"}},
      {"overtime_claims", {"approved", "paid"}}, {"requests", {"approved", "fulfilled"}},
      {"employee_changes", {"applied"}},
  };
  return kStatuses;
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

bool is_decision(const Json& op) {
  return op["tbl"] == "approvals";
}

// Every way of cutting the genuine set: each row left out; each status an
// approval decides set on a row's change, the decision rows left out; each
// step's author an unknown id, the step's own row left out.
std::vector<ForgedSet> forged_sets(const Json& ops) {
  std::vector<ForgedSet> sets;
  for (std::size_t cut = 0; cut < ops.size(); ++cut) {
    Json left = Json::array();
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (i != cut) left.push_back(ops[i]);
    }
    sets.push_back({ops[cut]["tbl"].get<std::string>(), "left out", std::move(left)});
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
    if (!is_decision(ops[step])) continue;
    Json forged = Json::array();
    for (std::size_t i = 0; i < ops.size(); ++i) {
      Json copy = ops[i];
      if (i == step) {
        copy["pk"][0] = copy["pk"][0].get<std::string>() + "-forged";
        copy["cols"]["actor_id"] = "unknown-member";
        copy["hlc"] = just_below(copy["hlc"].get<std::string>());
      }
      forged.push_back(std::move(copy));
    }
    sets.push_back({"approvals", "author unknown", std::move(forged)});
  }
  return sets;
}

struct Outcomes {
  int tried = 0;
  int kept_aside = 0;
  int refused = 0;
  int taken = 0;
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

  void credit_policy() { invoice_ = credit_note_invoice(); }

  // A credit note of 40.00 held for Finance, approved.
  void credit_decided() {
    const Json held = held_credit_note(invoice_);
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

  // The document's decision at its last step, by a member, stands here.
  bool decided_on_second() {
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
    EXPECT_TRUE(taken == before || decided_on_second())
        << "moved without its decision:\n  " << before << "\n  " << taken;
    Outcomes& counted = outcomes[forged.table];
    ++counted.tried;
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
  }
  for (const auto& [table, counted] : outcomes) {
    std::printf("%-28s tried %3d  kept aside %3d  refused %3d  taken %3d\n", table.c_str(),
                counted.tried, counted.kept_aside, counted.refused, counted.taken);
    RecordProperty(table, std::to_string(counted.tried) + " tried, " +
                              std::to_string(counted.kept_aside) + " kept aside, " +
                              std::to_string(counted.refused) + " refused, " +
                              std::to_string(counted.taken) + " taken");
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

TEST_F(DecisionCutTest, AHeldCreditNoteIsIssuedOnlyWithItsDecision) {
  cut_every_way(&DecisionCutTest::credit_policy, &DecisionCutTest::credit_decided);
}

}  // namespace
}  // namespace tavoro::db::test_support
