// Two devices of one business over the relay, Amina paid 30,000.00 a month and
// Otieno beside her: a row that records a consequence (an exit's event, an
// approval step, leave taken, what a held journal, credit note or stock count
// made) goes in from a peer only with its cause. Every
// written-once table of the catalogue is tried: one that declares it records
// no consequence says why; one that records a consequence is sent without its
// cause, with its cause in the wrong state, and with its genuine cause in the
// same set: kept aside, kept aside, applied.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "db/sync_ops/testing/peer_books.hpp"

namespace tavoro::db::test_support {

// A column of a cause row whose value makes the table's rows (any value when
// `making` is null), and a value that does not; or, when `wrong` is
// {"replace": [from, to]}, the column's text with `from` replaced by `to`.
struct CauseState {
  std::string_view table;
  std::string_view column;
  Json making;
  Json wrong;
};

inline Json wrong_value(const Json& held, const Json& wrong) {
  if (!wrong.is_object() || !wrong.contains("replace")) return wrong;
  std::string text = held.get<std::string>();
  const std::string from = wrong["replace"][0].get<std::string>();
  const auto at = text.find(from);
  if (at != std::string::npos)
    text.replace(at, from.size(), wrong["replace"][1].get<std::string>());
  return text;
}

// The genuine write on the first device that makes the table's rows of the
// kind its rule judges, and the states of their cause.
struct CauseCase {
  std::string_view table;
  std::string_view kind;
  void (PeerCauseTest::*write)();
  std::vector<CauseState> states;
  // The column that says the row's kind.
  std::string_view kind_column = "kind";
};

namespace {

const CauseCase* cause_case(std::string_view table) {
  static const CauseCase kCases[] = {
      {"employee_events",
       "exit",
       &PeerCauseTest::exit_approved,
       {{"exits", "status", "approved", "submitted"},
        {"exit_actions", "kind", "approved", "clearance"}}},
      {"exit_actions",
       "approved",
       &PeerCauseTest::exit_approved,
       {{"exits", "status", "approved", "submitted"},
        {"approvals", "status", "approved", "rejected"}}},
      {"approvals",
       "",
       &PeerCauseTest::exit_approved,
       {{"approval_submissions", "policy_json", nullptr, "null"}}},
      {"approval_journal_postings",
       "",
       &PeerCauseTest::journal_approved,
       {{"approvals", "status", "approved", "rejected"}}},
      {"credit_note_request_results",
       "",
       &PeerCauseTest::credit_note_approved,
       {{"approvals", "status", "approved", "rejected"}}},
      {"stock_adjustment_results",
       "",
       &PeerCauseTest::stock_count_approved,
       {{"approvals", "status", "approved", "rejected"}}},
      {"leave_ledger",
       "taken",
       &PeerCauseTest::leave_recorded,
       {{"leave_requests", "status", "approved", "submitted"}}},
      {"request_events",
       "fulfil",
       &PeerCauseTest::stock_request_fulfilled,
       {{"approvals", "status", "approved", "rejected"}}},
      {"stock_reservations",
       "",
       &PeerCauseTest::stock_request_fulfilled,
       {{"approvals", "status", "approved", "rejected"}}},
      {"stock_batch_moves",
       "",
       &PeerCauseTest::batch_discarded,
       {{"stock_batches", "item_id", nullptr, "no-such-item"}}},
      {"asset_events",
       "depreciation",
       &PeerCauseTest::depreciation_run,
       {{"asset_runs", "data", nullptr, R"({"period":"2026-03","items":[],"total":0})"}}},
      {"asset_runs",
       "",
       &PeerCauseTest::depreciation_run,
       // Another entry under another month's memo, with lines of its own.
       {{"entries", "memo", "Book depreciation 2026-03", "Book depreciation 2026-02"},
        {"entry_lines", "amount", 100'000, 100'000},
        {"entry_lines", "amount", -100'000, -100'000}}},
      {"shift_swap_decisions",
       "approved",
       &PeerCauseTest::swap_approved,
       {{"approvals", "status", "approved", "rejected"}},
       "status"},
  };
  for (const CauseCase& found : kCases) {
    if (found.table == table) return &found;
  }
  return nullptr;
}

// The set with its cause put in the wrong state, under stamps older than the
// genuine ones so the genuine set still wins when it comes; a row written once
// in the wrong state is another row (a decision rejecting), so the genuine one
// still arrives as new.
Json with_wrong_cause(const Json& ops, const CauseCase& cause) {
  Json out = Json::array();
  for (Json op : ops) {
    for (const CauseState& state : cause.states) {
      if (op["tbl"] != state.table || !op.contains("cols") || !op["cols"].contains(state.column))
        continue;
      if (!state.making.is_null() && op["cols"][state.column] != state.making) continue;
      op["cols"][state.column] = wrong_value(op["cols"][state.column], state.wrong);
      op["hlc"] = "000000000000001" + op["hlc"].get<std::string>().substr(15);
      if (!synced_table(state.table)->mutable_rows)
        op["pk"][0] = op["pk"][0].get<std::string>() + "-wrong";
    }
    out.push_back(std::move(op));
  }
  return out;
}

}  // namespace

// Sent without its cause, with its cause in the wrong state, and with its
// genuine cause in the same set: kept aside, kept aside, in the book.
void PeerCauseTest::expect_kept_until_caused(const CauseCase& cause) {
  share();
  (this->*(cause.write))();
  const Sent sent = sent_by_first();
  Json made = Json::array();
  for (const Json& op : sent.ops) {
    if (op["tbl"] != cause.table || op["op"] != "i") continue;
    if (cause.kind.empty() || op["cols"][cause.kind_column] == cause.kind) made.push_back(op);
  }
  ASSERT_FALSE(made.empty());

  const Json alone = apply_on_second(made);
  EXPECT_EQ(alone["applied"], 0);
  EXPECT_EQ(alone["rejected"], made.size());
  for (const Json& op : made) EXPECT_EQ(standing(cause.table, op["pk"][0]), "kept aside");

  apply_on_second(with_wrong_cause(sent.ops, cause), sent.claims);
  for (const Json& op : made) EXPECT_EQ(standing(cause.table, op["pk"][0]), "kept aside");

  apply_on_second(sent.ops, sent.claims);
  for (const Json& op : made) EXPECT_EQ(standing(cause.table, op["pk"][0]), "in the book");
}

namespace {

class WrittenOnceCauseTest : public PeerCauseTest,
                             public ::testing::WithParamInterface<std::string> {};

TEST_P(WrittenOnceCauseTest, ARowRecordingAConsequenceGoesInOnlyWithItsCause) {
  const SyncTable* table = synced_table(GetParam());
  ASSERT_NE(table, nullptr);
  if (!table->cause.no_consequence.empty()) {
    // It records no consequence, as its declaration says why.
    RecordProperty("no_consequence", std::string(table->cause.no_consequence));
    EXPECT_TRUE(table->cause.rule.empty());
    EXPECT_FALSE(needs_cause_check(*table));
    return;
  }
  ASSERT_FALSE(table->cause.rule.empty()) << "declares neither a cause nor why it needs none";
  if (table->cause.rule == "extension_change") {
    EXPECT_TRUE(is_checked_extension_table(table->name));
    return;
  }
  if (table->cause.rule == "workflow_run") {
    EXPECT_TRUE(is_run_table(table->name));
    return;
  }
  ASSERT_TRUE(needs_cause_check(*table));
  const CauseCase* cause = cause_case(table->name);
  ASSERT_NE(cause, nullptr) << "no genuine write makes its rows here";
  expect_kept_until_caused(*cause);
}

std::vector<std::string> written_once_tables() {
  std::vector<std::string> names;
  for (const SyncTable& table : synced_tables()) {
    if (!table.mutable_rows) names.emplace_back(table.name);
  }
  return names;
}

std::string table_case_name(const ::testing::TestParamInfo<std::string>& table) {
  return table.param;
}

INSTANTIATE_TEST_SUITE_P(EveryWrittenOnceTable, WrittenOnceCauseTest,
                         ::testing::ValuesIn(written_once_tables()), table_case_name);

// A pay change held for approval records that approval: the held change
// approved at its last step.
TEST_F(PeerCauseTest, AHeldPayChangeGoesInOnlyWithItsApproval) {
  expect_kept_until_caused(CauseCase{"employee_events",
                                     "pay",
                                     &PeerCauseTest::pay_change_approved,
                                     {{"approvals", "status", "approved", "rejected"}}});
}

// The one insert of the table in the set.
Json insert_of(const Json& ops, std::string_view table) {
  Json found;
  for (const Json& op : ops) {
    if (op["tbl"] == table && op["op"] == "i") {
      EXPECT_TRUE(found.is_null()) << "more than one insert of " << table;
      found = op;
    }
  }
  EXPECT_FALSE(found.is_null()) << "no insert of " << table;
  return found;
}

// Otieno's exit approved while its submission waited, and withdrawn since by
// the exit's cancellation: the step sent without its submission, then with the
// submission withdrawn before it (its changes stamped a moment before the
// step's, and written before it), then in the genuine set: kept aside, kept
// aside, in the book.
TEST_F(PeerCauseTest, AStepGoesInOnlyOnASubmissionWaitingWhenItWasDecided) {
  share();
  exit_cancelled();
  const Sent sent = sent_by_first();
  const Json step = insert_of(sent.ops, "approvals");
  const Json id = step["pk"][0];
  apply_on_second(Json::array({step}));
  EXPECT_EQ(standing("approvals", id), "kept aside");

  Json withdrawn_first = Json::array();
  int counter = 0;
  for (Json op : sent.ops) {
    if (op["tbl"] != "approval_submissions") continue;
    op["hlc"] = stamp_from(step["hlc"].get<std::string>(), -1, counter++);
    op["txn"] = step["txn"].get<std::int64_t>() - 1;
    withdrawn_first.push_back(std::move(op));
  }
  ASSERT_FALSE(withdrawn_first.empty());
  for (const Json& op : sent.ops) {
    if (op["tbl"] != "approval_submissions") withdrawn_first.push_back(op);
  }
  apply_on_second(withdrawn_first, sent.claims);
  EXPECT_EQ(on_second("SELECT withdrawn FROM approval_submissions"), "1");
  EXPECT_EQ(standing("approvals", id), "kept aside");

  apply_on_second(sent.ops, sent.claims);
  EXPECT_EQ(standing("approvals", id), "in the book");
}

// The withdrawal reaches the other device in a set before the step it
// followed: the step still goes in; a step stamped after the withdrawal, after
// a later step closed the submission, or of a manager its submission never
// named, is kept aside.
TEST_F(PeerCauseTest, AWithdrawalOrDecisionThatCameFirstKeepsOutOnlyTheStepsAfterIt) {
  share();
  exit_cancelled();
  const Sent sent = sent_by_first();
  Json submission = Json::array();
  for (const Json& op : sent.ops) {
    if (op["tbl"] == "approval_submissions") submission.push_back(op);
  }
  apply_on_second(submission);
  EXPECT_EQ(on_second("SELECT withdrawn FROM approval_submissions WHERE doc_kind='exit'"), "1");
  apply_on_second(sent.ops, sent.claims);
  const Json step = insert_of(sent.ops, "approvals");
  EXPECT_EQ(standing("approvals", step["pk"][0]), "in the book");
  exchange();

  // A journal held for Finance, then the Owner, and approved by both.
  ASSERT_TRUE(first_.must("saveApprovalPolicy",
                          {Json{{"docKind", "journal"},
                                {"minAmount", 0},
                                {"steps", {role_step("Finance"), role_step("Owner")}}}}))
      << first_.failure();
  const auto held =
      first_.must("postEntry", {Json{{"date", "2026-03-05"},
                                     {"memo", "Casual labour"},
                                     {"source", "manual"},
                                     {"lines",
                                      {{{"accountId", code_of("6100")}, {"amount", 70'000}},
                                       {{"accountId", bank()}, {"amount", -70'000}}}}}});
  ASSERT_TRUE(held) << first_.failure();
  approve_as(approver("m-2", "Finance", {"approvals.approve"}), "journal", (*held)["id"]);
  approve_as(approver("m-1", "Owner", {"approvals.approve"}), "journal", (*held)["id"]);
  exchange();
  const std::string last = on_second("SELECT max(hlc) FROM sync_clock");
  const auto forged_step = [&](std::string_view id, const std::string& kind, const std::string& doc,
                               std::int64_t number, std::string_view status, int counter) {
    const std::string submission_of = on_second(
        "SELECT submission_id FROM approval_submissions WHERE doc_kind=" + sql_text_literal(kind) +
        " AND doc_id=" + sql_text_literal(doc));
    Json op = third_device_insert("approvals", id,
                                  Json{{"doc_kind", kind},
                                       {"doc_id", doc},
                                       {"submission_id", submission_of},
                                       {"step", number},
                                       {"status", status},
                                       {"actor_id", "m-1"},
                                       {"actor_name", "Owner"},
                                       {"at", "2026-03-21T08:00:00.000Z"},
                                       {"note", "Turned down after all"},
                                       {"claim_id", "forged-claim"}},
                                  counter);
    op["hlc"] = stamp_from(last, 1, counter);
    return op;
  };
  // A journal's submission whose manager step was never named: no device
  // routes one so.
  Json unnamed = core::parse_json(
      on_second("SELECT policy_json FROM approval_submissions WHERE doc_kind='journal'"));
  unnamed["steps"] = Json::array({Json{{"kind", "manager"}}});
  second_.apply_forged(
      Json::array({third_device_insert("approval_submissions", "approval|journal|j-unnamed",
                                       Json{{"doc_kind", "journal"},
                                            {"doc_id", "j-unnamed"},
                                            {"submission_id", "s-unnamed"},
                                            {"policy_json", unnamed.dump()},
                                            {"fingerprint", "f"},
                                            {"requester_id", "m-ami"},
                                            {"withdrawn", 0},
                                            {"submitted_at", "2026-03-21T08:00:00.000Z"},
                                            {"requester_name", "Amina"}},
                                       3)}));
  Json manager_step = forged_step("unnamed-manager", "journal", "j-unnamed", 1, "approved", 4);
  manager_step["cols"]["submission_id"] = "s-unnamed";
  struct Forged {
    Json op;
    std::string why;
  };
  const std::vector<Forged> cases = {
      {forged_step("after-withdrawal", "exit", exit_, 1, "approved", 1),
       "An approval step of a submission withdrawn before it"},
      {manager_step, "An approval step of a manager its submission never named"},
      {forged_step("after-decision", "journal", (*held)["id"].get<std::string>(), 1, "rejected", 2),
       "An approval step of a submission decided before it"},
  };
  for (const Forged& forged : cases) {
    const Json reply = second_.apply_forged(Json::array({forged.op}));
    EXPECT_EQ(reply["applied"], 0) << forged.why;
    expect_kept_with_why("approvals", forged.op["pk"][0].get<std::string>(), forged.why);
  }
  const auto approved = second_.must("approvalState", {"journal", (*held)["id"]});
  ASSERT_TRUE(approved) << second_.failure();
  EXPECT_EQ((*approved)["status"], "approved");
}

// The laptop bought on a bill: its addition is the bill line's net amount, so
// it waits for the bill whose line holds that amount.
TEST_F(PeerCauseTest, ABillBoughtAssetsAdditionGoesInOnlyWithItsBillLine) {
  expect_kept_until_caused(
      CauseCase{"asset_events",
                "addition",
                &PeerCauseTest::bill_asset_bought,
                {{"bills", "input_json", nullptr, Json{{"replace", {"3600000", "3500000"}}}}}});
}

// A peer's laptop registered from the bill's line at its cost with VAT, and
// its addition naming the bill's entry: the addition kept aside, so the
// bill's 36,000.00 is added once, as the genuine laptop.
TEST_F(PeerCauseTest, AForgedAdditionAtTheBillsGrossAmountIsKeptAside) {
  share();
  bill_asset_bought();
  exchange();
  const std::string line = on_second("SELECT id FROM bill_lines");
  const std::string entry = on_second("SELECT entry_id FROM bills");
  Json data = core::parse_json(on_second("SELECT data FROM assets"));
  data["input"]["cost"] = 4'176'000;
  data["tag"] = "AST-00009";
  const Json reply = second_.apply_forged(Json::array(
      {third_device_insert(
           "assets", "forged-laptop",
           Json{{"tag", "AST-00009"}, {"data", data.dump()}, {"custodian_employee_id", nullptr}},
           1),
       third_device_insert("asset_events", "forged-addition",
                           Json{{"asset_id", "forged-laptop"},
                                {"entry_id", entry},
                                {"kind", "addition"},
                                {"branch", nullptr},
                                {"cost", 4'176'000},
                                {"depreciation", 0}},
                           2)}));
  EXPECT_EQ(standing("asset_events", "forged-addition"), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects WHERE tbl='asset_events'"),
            "Kept aside: An asset's addition: It is not its bill line's net amount. It goes in "
            "once what it records reaches this device.");
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(on_second("SELECT count(*) FROM asset_events"), "1");
}

// March's run with the laptop held at 0 by a noted override writes no entry:
// another device's such run goes in (its claim with it); a run of April at 0
// naming no asset, under March's genuine claim, is kept aside, and April is
// still depreciated here.
TEST_F(PeerCauseTest, ARunOfNothingGoesInOnlyWhereNothingDepreciates) {
  share();
  ASSERT_NO_FATAL_FAILURE(laptop_depreciated_in_march(true));
  exchange();
  EXPECT_EQ(on_second("SELECT count(*) FROM asset_runs WHERE entry_id IS NULL"), "1");
  EXPECT_EQ(on_second("SELECT count(*) FROM sync_rejects"), "0");

  const Json reply = second_.apply_forged(Json::array({third_device_insert(
      "asset_runs", "forged-april",
      Json{{"period", "2026-04"},
           {"claim_id", on_second("SELECT claim_id FROM asset_runs")},
           {"entry_id", nullptr},
           {"data", R"({"period":"2026-04","date":"2026-04-30","items":[],"lines":[],"total":0})"}},
      1)}));
  EXPECT_EQ(reply["applied"], 0);
  EXPECT_EQ(standing("asset_runs", "forged-april"), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects"),
            "Kept aside: A depreciation run: It depreciates nothing where this device's assets "
            "do. It goes in once what it records reaches this device.");
  const auto april =
      second_.must("runDepreciation", {Json{{"period", "2026-04"}, {"overrides", Json::array()}}});
  ASSERT_TRUE(april) << second_.failure();
  EXPECT_EQ((*april)["preview"]["total"], 100'000);
}

// Otieno's agreement to Amina's swap is his linked login's act: sent without
// the swap, with his link another login, and with the genuine set: kept
// aside, kept aside, in the book.
TEST_F(PeerCauseTest, AColleaguesAnswerGoesInOnlyAsTheColleaguesLogin) {
  expect_kept_until_caused(CauseCase{"shift_swap_decisions",
                                     "accepted",
                                     &PeerCauseTest::swap_approved,
                                     {{"employees", "user_id", "m-oti", "m-other"}},
                                     "status"});
}

// Each answer to the settled swap by someone who could not have given it:
// kept aside with why.
TEST_F(PeerCauseTest, ASwapAnsweredByTheWrongPersonIsKeptAside) {
  share();
  swap_approved();
  exchange();
  const std::string swap = on_second("SELECT id FROM shift_swaps");
  struct Forged {
    std::string_view status;
    std::string_view actor;
    std::string why;
  };
  const std::vector<Forged> cases = {
      {"accepted", "m-ami", "A swap's answer: It is not the colleague's"},
      {"declined", "m-9", "A swap's answer: It is not the colleague's"},
      {"withdrawn", "m-9", "A swap's withdrawal: It is neither party's"},
      {"pending_approval", "m-9", "A swap's decision: It was not sent by the colleague"},
      {"approved", "m-ami", "A swap's decision: It is not its approver's"},
      {"rejected", "m-9", "A swap's decision: Its rejection is not on this device"},
  };
  int counter = 1;
  for (const Forged& forged : cases) {
    const std::string id = "forged-" + std::to_string(counter);
    const Json reply = second_.apply_forged(
        Json::array({third_device_insert("shift_swap_decisions", id,
                                         Json{{"swap_id", swap},
                                              {"claim_id", "forged-claim"},
                                              {"status", forged.status},
                                              {"note", ""},
                                              {"actor_id", forged.actor},
                                              {"at", "2026-03-21T08:00:00.000Z"}},
                                         counter++)}));
    EXPECT_EQ(reply["applied"], 0) << forged.why;
    expect_kept_with_why("shift_swap_decisions", id, forged.why);
  }
}

// Amina's rise recorded at once, where a policy holds only changes of
// 1,000,000.00 a year or more: the rise sent where a policy held it (the
// policy's size 0, stamped before the rise) is kept aside, and with the policy
// as it stands goes in. A peer's rise recorded at once, stamped after a policy
// of every size: kept aside, and her pay stands.
TEST_F(PeerCauseTest, APayChangeRecordedAtOnceGoesInOnlyWhereNoPolicyHeldIt) {
  share();
  ASSERT_TRUE(first_.must("saveApprovalPolicy", {Json{{"docKind", "employee_change"},
                                                      {"minAmount", 100'000'000},
                                                      {"steps", {role_step("HR")}}}}))
      << first_.failure();
  ASSERT_TRUE(first_.must("recordEmployeeEvent", {Json{{"employeeId", amina_},
                                                       {"kind", "pay"},
                                                       {"effectiveDate", "2026-03-01"},
                                                       {"data", {{"basicPay", 31'000'00}}},
                                                       {"note", "Annual review"}}}))
      << first_.failure();
  const Sent sent = sent_by_first();
  Json rise;
  for (const Json& op : sent.ops) {
    if (op["tbl"] == "employee_events" && op["op"] == "i" && op["cols"]["kind"] == "pay") rise = op;
  }
  ASSERT_FALSE(rise.is_null());
  Json holding = Json::array();
  int counter = 0;
  for (Json op : sent.ops) {
    if (op["tbl"] == "approval_policies") {
      op["cols"]["min_amount"] = 0;
      op["hlc"] = stamp_from(rise["hlc"].get<std::string>(), -1, counter++);
      op["txn"] = rise["txn"].get<std::int64_t>() - 1;
    }
    holding.push_back(std::move(op));
  }
  apply_on_second(holding, sent.claims);
  EXPECT_EQ(standing("employee_events", rise["pk"][0]), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects WHERE tbl='employee_events'"),
            "Kept aside: A pay change recorded at once where an approval policy holds it. It goes "
            "in once what it records reaches this device.");
  apply_on_second(sent.ops, sent.claims);
  EXPECT_EQ(standing("employee_events", rise["pk"][0]), "in the book");

  ASSERT_TRUE(first_.must(
      "saveApprovalPolicy",
      {Json{{"docKind", "employee_change"}, {"minAmount", 0}, {"steps", {role_step("HR")}}}}))
      << first_.failure();
  exchange();
  Json forged = third_device_insert("employee_events", "forged-rise",
                                    Json{{"employee_id", amina_},
                                         {"kind", "pay"},
                                         {"effective_date", "2026-03-01"},
                                         {"data_json", R"({"basicPay":9000000})"},
                                         {"note", ""},
                                         {"reverses_id", nullptr},
                                         {"approval_id", nullptr},
                                         {"actor_id", "m-ami"},
                                         {"actor_name", "Amina"},
                                         {"created_at", "2026-03-21T08:00:00.000Z"}},
                                    1);
  forged["hlc"] = stamp_from(on_second("SELECT max(hlc) FROM sync_clock"), 1, 0);
  EXPECT_EQ(second_.apply_forged(Json::array({forged}))["applied"], 0);
  EXPECT_EQ(standing("employee_events", "forged-rise"), "kept aside");
  EXPECT_EQ(on_second("SELECT json_extract(data_json,'$.basicPay') FROM employee_events WHERE "
                      "kind='pay'"),
            "3100000");
}

// A rehire follows the exit it ends: Otieno's, in the same set.
TEST_F(PeerCauseTest, ARehireGoesInOnlyWithTheExitItFollows) {
  expect_kept_until_caused(CauseCase{"employee_events",
                                     "rehire",
                                     &PeerCauseTest::rehired,
                                     {{"exits", "status", "approved", "submitted"},
                                      {"exit_actions", "kind", "approved", "clearance"}}});
}

// The leave an exit's final pay paid out follows that exit, approved or settled,
// or an exit whose history holds the approval and the settlement that wrote it.
TEST_F(PeerCauseTest, LeaveSettledAtAnExitGoesInOnlyWithTheExit) {
  expect_kept_until_caused(CauseCase{"leave_ledger",
                                     "exit_settlement",
                                     &PeerCauseTest::exit_settled,
                                     {{"exits", "status", "approved", "submitted"},
                                      {"exits", "status", "settled", "submitted"},
                                      {"exit_actions", "kind", "approved", "clearance"}}});
}

// A peer's rehire of Amina, who never left, and its leave settled at an exit
// that is not hers: both kept aside, and her pay and leave stand.
TEST_F(PeerCauseTest, AForgedRehireOrExitSettlementIsKeptAside) {
  share();
  exit_approved();
  exchange();
  const Json reply = second_.apply_forged(
      Json::array({third_device_insert("employee_events", "forged-rehire",
                                       Json{{"employee_id", amina_},
                                            {"kind", "rehire"},
                                            {"effective_date", "2026-03-16"},
                                            {"data_json", "{}"},
                                            {"note", ""},
                                            {"reverses_id", nullptr},
                                            {"approval_id", nullptr},
                                            {"actor_id", "m-ami"},
                                            {"actor_name", "Amina"},
                                            {"created_at", "2026-03-16T08:00:00.000Z"}},
                                       1),
                   third_device_insert("leave_ledger", "forged-settlement",
                                       Json{{"employee_id", amina_},
                                            {"type_id", "lt:ke.annual"},
                                            {"kind", "exit_settlement"},
                                            {"days_milli", -5'000},
                                            {"effective_date", "2026-03-13"},
                                            {"leave_year", "2026"},
                                            {"source_id", exit_},
                                            {"reverses_id", nullptr},
                                            {"note", "Final dues settlement"},
                                            {"actor_id", "m-ami"},
                                            {"created_at", "2026-03-16T08:00:00.000Z"},
                                            {"claim_id", nullptr},
                                            {"expires_on", nullptr}},
                                       2)}));
  EXPECT_EQ(reply["applied"], 0);
  EXPECT_EQ(reply["rejected"], 2);
  EXPECT_EQ(standing("employee_events", "forged-rehire"), "kept aside");
  EXPECT_EQ(standing("leave_ledger", "forged-settlement"), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects ORDER BY error"),
            "Kept aside: A rehire of an employee who has not left. It goes in once what it "
            "records reaches this device.; "
            "Kept aside: Leave settled at an exit: Its exit is another employee's. It goes in "
            "once what it records reaches this device.");
}

// A peer's pay-out of 365 days of Amina's leave, where a local pay-out is
// refused past what her balance holds, and a second opening of her year: both
// kept aside with the words a local write is refused with, and her balance
// stands.
TEST_F(PeerCauseTest, APayOutBeyondTheBalanceOrASecondOpeningIsKeptAside) {
  share();
  const Json movement = {{"employee_id", amina_},
                         {"type_id", "lt:ke.annual"},
                         {"effective_date", "2026-03-16"},
                         {"leave_year", "2026"},
                         {"source_id", nullptr},
                         {"reverses_id", nullptr},
                         {"note", "Paid out"},
                         {"actor_id", "m-ami"},
                         {"created_at", "2026-03-16T08:00:00.000Z"},
                         {"claim_id", nullptr},
                         {"expires_on", nullptr}};
  Json opening = movement;
  opening["kind"] = "opening";
  opening["days_milli"] = 10'000;
  ASSERT_EQ(second_.apply_forged(Json::array(
                {third_device_insert("leave_ledger", "opening-1", opening, 1)}))["applied"],
            1);
  const std::string available =
      second_.must("leaveBalances", {Json{{"employeeId", amina_}, {"asAt", "2026-03-16"}}})->dump();
  Json payout = movement;
  payout["kind"] = "encashment";
  payout["days_milli"] = -365'000;
  const Json reply = second_.apply_forged(
      Json::array({third_device_insert("leave_ledger", "forged-payout", payout, 2),
                   third_device_insert("leave_ledger", "forged-opening", opening, 3)}));
  EXPECT_EQ(reply["applied"], 0);
  EXPECT_EQ(standing("leave_ledger", "forged-payout"), "kept aside");
  EXPECT_EQ(standing("leave_ledger", "forged-opening"), "kept aside");
  const std::string why =
      on_second("SELECT error FROM sync_rejects WHERE pk='[\"forged-payout\"]'");
  EXPECT_TRUE(why.starts_with("Kept aside: A leave pay-out: Only ") &&
              why.find(" days are available to pay out. It goes in once") != std::string::npos)
      << why;
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects WHERE pk='[\"forged-opening\"]'"),
            "Kept aside: A second opening balance of that leave year. It goes in once what it "
            "records reaches this device.");
  EXPECT_EQ(
      second_.must("leaveBalances", {Json{{"employeeId", amina_}, {"asAt", "2026-03-16"}}})->dump(),
      available);
}

// A peer's copy of the laptop's addition as its disposal, at the cost it was
// added at and on the entry that bought it: kept aside, the laptop still in
// the register.
TEST_F(PeerCauseTest, AnAdditionCopiedAsADisposalIsKeptAside) {
  share();
  depreciation_run();
  exchange();
  Json row = core::parse_json(on_second(
      "SELECT json_object('asset_id',asset_id,'entry_id',entry_id,'kind','disposal','branch',"
      "branch,'cost',cost,'depreciation',depreciation) FROM asset_events WHERE kind='addition'"));
  Json negative = row;
  negative["cost"] = -row["cost"].get<std::int64_t>();
  const Json reply = second_.apply_forged(
      Json::array({third_device_insert("asset_events", "copied-addition", row, 1),
                   third_device_insert("asset_events", "on-addition", negative, 2)}));
  EXPECT_EQ(reply["applied"], 0);
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects ORDER BY pk"),
            "Kept aside: An asset's movement: It does not take the asset off its cost. It goes "
            "in once what it records reaches this device.; Kept aside: An asset's movement: Its "
            "entry is the asset's addition. It goes in once what it records reaches this device.");
  const auto rows = second_.must("assetRegister", {Json{{"asAt", "2026-03-31"}}});
  ASSERT_TRUE(rows) << second_.failure();
  EXPECT_EQ((*rows)[0]["status"], "active");
}

// A peer's disposal of the laptop naming the entry that bought it: kept aside,
// and the register still holds the laptop, at cost less March's depreciation.
TEST_F(PeerCauseTest, AForgedDisposalLeavesTheLaptopInTheRegister) {
  share();
  depreciation_run();
  exchange();
  const std::string laptop = on_second("SELECT id FROM assets");
  const Json reply = second_.apply_forged(Json::array({third_device_insert(
      "asset_events", "forged-disposal",
      Json{{"asset_id", laptop},
           {"entry_id", on_second("SELECT entry_id FROM asset_events WHERE kind='addition'")},
           {"kind", "disposal"},
           {"branch", nullptr},
           {"cost", -3'600'000},
           {"depreciation", -100'000}},
      1)}));
  EXPECT_EQ(reply["applied"], 0);
  EXPECT_EQ(standing("asset_events", "forged-disposal"), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects"),
            "Kept aside: An asset's movement: Its entry is the asset's addition. It goes in once "
            "what it records reaches this device.");
  const auto rows = second_.must("assetRegister", {Json{{"asAt", "2026-03-31"}}});
  ASSERT_TRUE(rows) << second_.failure();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0]["status"], "active");
  EXPECT_EQ((*rows)[0]["carryingAmount"], 3'500'000);
}

// Amina's issued flour and the stock set aside for her request, sent first
// without the request and its approval: both wait aside, then go in over the
// relay once the rest arrives, and the devices agree.
TEST_F(PeerCauseTest, AStaffRequestsRowsKeptAsideGoInWhenItsApprovalArrivesLater) {
  share();
  stock_request_fulfilled();
  const Sent sent = sent_by_first();
  Json early = Json::array();
  for (const Json& op : sent.ops) {
    if ((op["tbl"] == "stock_reservations" || op["tbl"] == "request_events") && op["op"] == "i")
      early.push_back(op);
  }
  ASSERT_EQ(early.size(), 2u);
  const Json kept = apply_on_second(early);
  EXPECT_EQ(kept["rejected"], 2);
  for (const Json& op : early)
    EXPECT_EQ(standing(op["tbl"].get<std::string>(), op["pk"][0]), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects ORDER BY error"),
            "Kept aside: A request's fulfilment: Its document was not sent for approval here. It "
            "goes in once what it records reaches this device.; "
            "Kept aside: Stock set aside: Its request's line is not on this device. It goes in "
            "once what it records reaches this device.");
  exchange();
  for (const Json& op : early)
    EXPECT_EQ(standing(op["tbl"].get<std::string>(), op["pk"][0]), "in the book");
  EXPECT_EQ(on_second("SELECT count(*) FROM ext_quarantine"), "0");
  EXPECT_EQ(on_second("SELECT count(*) FROM sync_rejects"), "0");
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
}

// A peer's step in a staff request's history that names no fulfilment or
// payment this device holds, and a batch's share a local write could not
// make: each kept aside with why.
TEST_F(PeerCauseTest, AForgedRequestStepOrBatchShareIsKeptAsideWithWhy) {
  share();
  stock_request_fulfilled();
  batch_discarded();
  exchange();
  const std::string request = on_second("SELECT id FROM requests");
  const std::string discard = on_second("SELECT id FROM stock_moves WHERE kind='discard'");
  const std::string batch = on_second("SELECT id FROM stock_batches");
  struct Forged {
    std::string_view table;
    Json cols;
    std::string why;
  };
  const auto step = [&](std::string_view kind, std::string data) {
    return Json{{"request_id", request}, {"kind", kind}, {"claim_id", "c-9"}, {"data_json", data}};
  };
  const auto share_of = [&](std::string_view item_batch, double quantity) {
    return Json{{"move_id", discard},
                {"batch_id", item_batch},
                {"quantity", quantity},
                {"note", nullptr},
                {"created_at", "2026-03-20T09:00:00.000Z"}};
  };
  const std::vector<Forged> cases = {
      {"request_events", step("undo", R"({"kind":"undo","target":"no-such"})"),
       "A request's undo: Its fulfilment is not on this device"},
      {"request_events", step("return", R"({"kind":"return","target":"no-such"})"),
       "A request's return: Its fulfilment is not on this device"},
      {"request_events", step("pay", R"({"kind":"pay","target":"no-such","entryId":"e-9"})"),
       "A request's pay: Its fulfilment is not on this device"},
      {"request_events", step("undo_payment", R"({"kind":"undo_payment","target":"no-such"})"),
       "A request's undone payment: Its payment is not on this device"},
      {"request_events", step("approve", R"({"kind":"approve"})"),
       "A request event of a kind this device does not write"},
      {"stock_batch_moves", share_of(batch, 3), "A batch's share: It goes against its movement"},
      {"stock_batch_moves", share_of(batch, -1),
       "A batch's share: It is more than its movement holds"},
  };
  int step_number = 1;
  for (const Forged& forged : cases) {
    const std::string id = "forged-" + std::to_string(step_number);
    const Json reply = second_.apply_forged(
        Json::array({third_device_insert(forged.table, id, forged.cols, step_number++)}));
    EXPECT_EQ(reply["applied"], 0) << forged.why;
    expect_kept_with_why(forged.table, id, forged.why);
  }
}

// Flour issued to Amina and returned: the request's whole history reaches the
// other device, kept aside nowhere.
TEST_F(PeerCauseTest, AStaffRequestsHistoryReachesTheOtherDeviceWhole) {
  share();
  stock_request_fulfilled();
  const std::string request = cells_text(first_.books().connection, "SELECT id FROM requests");
  ASSERT_TRUE(first_.must(
      "returnRequestStock",
      {Json{{"requestId", request}, {"date", "2026-03-21"}, {"note", "Not needed after all"}}}))
      << first_.failure();
  exchange();
  EXPECT_EQ(on_second("SELECT group_concat(kind) FROM (SELECT kind FROM request_events ORDER "
                      "BY rowid)"),
            "fulfil,return");
  EXPECT_EQ(on_second("SELECT count(*) FROM ext_quarantine"), "0");
  EXPECT_EQ(on_second("SELECT count(*) FROM sync_rejects"), "0");
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
}

// A genuine set arrives whole on the other device, kept aside nowhere.
TEST_F(PeerCauseTest, AGenuineExitReachesTheOtherDeviceWhole) {
  share();
  exit_approved();
  exchange();
  EXPECT_EQ(on_second("SELECT count(*) FROM ext_quarantine"), "0");
  EXPECT_EQ(on_second("SELECT count(*) FROM sync_rejects"), "0");
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
}

// A peer's exit event naming no exit: kept aside, and March pays her whole.
TEST_F(PeerCauseTest, AForgedExitEventLeavesAminasMarchPayWhole) {
  share();
  const Json reply = second_.apply_forged(Json::array({third_device_insert(
      "employee_events", "forged-exit",
      Json{{"employee_id", amina_},
           {"kind", "exit"},
           {"effective_date", "2026-03-05"},
           {"data_json", R"({"reason":"resignation","exitId":"no-such-exit"})"},
           {"note", ""},
           {"reverses_id", nullptr},
           {"approval_id", nullptr},
           {"actor_id", "m-ami"},
           {"actor_name", "Amina"},
           {"created_at", "2026-03-05T08:00:00.000Z"}},
      1)}));
  EXPECT_EQ(reply["applied"], 0);
  EXPECT_EQ(reply["rejected"], 1);
  EXPECT_EQ(standing("employee_events", "forged-exit"), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects"),
            "Kept aside: An exit event: Its exit is not on this device. It goes in once what it "
            "records reaches this device.");
  const auto run = second_.must("createPayrollRun", {Json{{"period", "2026-03"},
                                                          {"frequency", "monthly"},
                                                          {"payDate", "2026-03-31"},
                                                          {"kind", "regular"}}});
  ASSERT_TRUE(run) << second_.failure();
  EXPECT_EQ(on_second("SELECT json_extract(data_json,'$.basicAmount') FROM payroll_lines WHERE "
                      "employee_id=" +
                      sql_text_literal(amina_)),
            std::to_string(kAminaBasic));
}

// A peer's approval of an exit that does not exist never enters the book.
TEST_F(PeerCauseTest, AForgedApprovalIsNotInTheBook) {
  share();
  const Json reply =
      second_.apply_forged(Json::array({third_device_insert("approvals", "forged-approval",
                                                            Json{{"doc_kind", "exit"},
                                                                 {"doc_id", "no-such-exit"},
                                                                 {"submission_id", "no-such-sub"},
                                                                 {"step", 1},
                                                                 {"status", "approved"},
                                                                 {"actor_id", "m-ami"},
                                                                 {"actor_name", "Amina"},
                                                                 {"at", "2026-03-05T08:00:00.000Z"},
                                                                 {"note", nullptr},
                                                                 {"claim_id", "forged-claim"}},
                                                            1)}));
  EXPECT_EQ(reply["applied"], 0);
  EXPECT_EQ(reply["rejected"], 1);
  EXPECT_EQ(standing("approvals", "forged-approval"), "kept aside");
  EXPECT_EQ(on_second("SELECT count(*) FROM approvals"), "0");
}

// The exit event first, alone; its exit and approval in a later set over the
// relay: the kept event then goes in and is no longer listed.
TEST_F(PeerCauseTest, AnEventKeptAsideGoesInWhenItsCauseArrivesLater) {
  share();
  exit_approved();
  const Sent sent = sent_by_first();
  Json events = Json::array();
  for (const Json& op : sent.ops) {
    if (op["tbl"] == "employee_events" && op["op"] == "i") events.push_back(op);
  }
  ASSERT_EQ(events.size(), 1u);
  apply_on_second(events);
  EXPECT_EQ(standing("employee_events", events[0]["pk"][0]), "kept aside");
  exchange();
  EXPECT_EQ(standing("employee_events", events[0]["pk"][0]), "in the book");
  EXPECT_EQ(on_second("SELECT count(*) FROM ext_quarantine"), "0");
  EXPECT_EQ(on_second("SELECT count(*) FROM sync_rejects"), "0");
  EXPECT_EQ(on_second("SELECT count(*) FROM employee_events WHERE kind='exit'"), "1");
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
}

// Otieno's exit approved and then cancelled: its event and the reversal naming
// it, sent first without the exit, both wait aside (the reversal is not
// refused for naming a row that is not in the book) and both go in with it.
TEST_F(PeerCauseTest, AReversalOfAKeptEventWaitsWithIt) {
  share();
  exit_approved();
  ASSERT_TRUE(first_.must("cancelExit", {Json{{"id", exit_}, {"note", "He stays on"}}}))
      << first_.failure();
  const Sent sent = sent_by_first();
  Json events = Json::array();
  for (const Json& op : sent.ops) {
    if (op["tbl"] == "employee_events" && op["op"] == "i") events.push_back(op);
  }
  ASSERT_EQ(events.size(), 2u);
  const Json kept = apply_on_second(events);
  EXPECT_EQ(kept["rejected"], 2);
  for (const Json& op : events) EXPECT_EQ(standing("employee_events", op["pk"][0]), "kept aside");
  apply_on_second(sent.ops, sent.claims);
  for (const Json& op : events) EXPECT_EQ(standing("employee_events", op["pk"][0]), "in the book");
  EXPECT_EQ(on_second("SELECT count(*) FROM ext_quarantine"), "0");
  EXPECT_EQ(on_second("SELECT count(*) FROM sync_rejects"), "0");
}

// Leave booked and then cancelled before the devices meet: the request comes
// cancelled, so the days taken go in only with the reversal beside them, and
// days taken on a cancelled request without it are kept aside.
TEST_F(PeerCauseTest, LeaveTakenOnACancelledRequestGoesInOnlyWithItsReversal) {
  share();
  leave_recorded();
  const std::string request =
      cells_text(first_.books().connection, "SELECT id FROM leave_requests");
  ASSERT_TRUE(first_.must("cancelLeave", {Json{{"id", request}, {"note", "Worked those days"}}}))
      << first_.failure();
  const Sent sent = sent_by_first();
  Json without_reversal = Json::array();
  Json taken;
  for (const Json& op : sent.ops) {
    if (op["tbl"] == "leave_ledger" && op["cols"]["kind"] == "reversal") continue;
    if (op["tbl"] == "leave_ledger" && op["cols"]["kind"] == "taken") taken = op["pk"][0];
    without_reversal.push_back(op);
  }
  ASSERT_TRUE(taken.is_string());
  apply_on_second(without_reversal, sent.claims);
  EXPECT_EQ(standing("leave_ledger", taken), "kept aside");
  apply_on_second(sent.ops, sent.claims);
  EXPECT_EQ(standing("leave_ledger", taken), "in the book");
  EXPECT_EQ(on_second("SELECT count(*) FROM leave_ledger WHERE reverses_id=" +
                      sql_text_literal(taken.get<std::string>())),
            "1");
}

// A credit note held for Finance, shared; apart, the second device discards
// it and the first approves it a few minutes later. Whichever reaches the
// space first stands on both: the discard that lost is undone (the request
// and its submission wait again, so the approval stands and the note is
// issued), or the approval that lost counts for nothing (the note's entry
// reversed, the invoice credited nothing). Nothing is kept aside or refused,
// both books are the same, and the device whose write lost lists it.
class HeldCreditNoteRaceTest : public PeerCauseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldCreditNoteRaceTest, DiscardedOnOneDeviceAndApprovedLaterOnTheOtherItEndsAsTheWinner) {
  const bool discard_first = GetParam();
  share();
  const Json held = credit_note_held();
  ASSERT_TRUE(held.is_string());
  exchange();
  ASSERT_TRUE(second_.must("discardCreditNoteRequest", {held, "Kept the bag"}))
      << second_.failure();
  host_->now = "2026-03-20T09:05:00.000Z";
  approve_as(approver("m-2", "Finance", {"approvals.approve"}), "credit_note", held);
  SyncDevice& winner = discard_first ? second_ : first_;
  SyncDevice& loser = discard_first ? first_ : second_;
  for (SyncDevice* device : {&winner, &loser}) {
    ASSERT_TRUE(device->drain(relay_, random_, none_)) << device->failure();
  }
  exchange();

  EXPECT_EQ(cells_text(loser.books().connection, "SELECT kind||' '||action FROM sync_conflicts"),
            discard_first ? "stale approval.decide" : "stale approval.withdraw");
  for (SyncDevice* device : {&first_, &second_}) {
    SCOPED_TRACE(device->node());
    const auto state = device->must("approvalState", {"credit_note", held});
    ASSERT_TRUE(state) << device->failure();
    EXPECT_EQ((*state)["status"], discard_first ? "withdrawn" : "approved");
    Connection& book = device->books().connection;
    EXPECT_EQ(cells_text(book, "SELECT discarded_at IS NOT NULL FROM credit_note_requests"),
              discard_first ? "1" : "0");
    EXPECT_EQ(cells_text(book, "SELECT credited FROM invoices"), discard_first ? "0" : "4000");
    EXPECT_EQ(cells_text(book, "SELECT count(*) FROM ext_quarantine") + " " +
                  cells_text(book, "SELECT count(*) FROM sync_rejects"),
              "0 0");
  }
  const std::string expected = synced_dump(first_.books().connection);
  const std::string dump = synced_dump(second_.books().connection);
  EXPECT_TRUE(dump == expected) << first_difference(expected, dump);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, HeldCreditNoteRaceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "TheDiscardReachesTheSpaceFirst"
                                              : "TheApprovalReachesTheSpaceFirst";
                         });

}  // namespace
}  // namespace tavoro::db::test_support
