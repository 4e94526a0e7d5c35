// The three explanation kinds and the numbering of their facts.
#include "db/ai/explanations.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/json_lookup.hpp"
#include "core/money_text.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/read_period.hpp"
#include "db/ai/read_scope.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {
namespace {

// Treats a missing member and a JSON null alike, so callers can test a lookup's result in one
// step.
bool present(const core::Json* value) {
  return value != nullptr && !value->is_null();
}

// Joins the parts of a row's key with " / ", writing parts that are not strings as JSON: ["Rent",
// 4000] becomes "Rent / 4000". A row whose key is missing, not an array or empty is labelled
// "Total".
std::string variance_label(const core::Json& row) {
  const core::Json* key = core::json_member(row, "key");
  std::string label;
  if (key != nullptr && key->is_array()) {
    for (const core::Json& part : *key) {
      if (!label.empty()) label += " / ";
      label += part.is_string() ? part.get<std::string>() : part.dump();
    }
  }
  return label.empty() ? std::string("Total") : label;
}

// Runs the query's metric and turns each compared row into a fact. Fields of the other kinds are
// refused rather than ignored, and that check comes before the ones for what is missing.
core::Result<std::vector<ExplanationFact>> variance_facts(BooksContext& books,
                                                          const AiExplainCalls& calls,
                                                          const ExplainQuery& query) {
  if (query.change_id || query.current_line_id || query.previous_line_id) {
    return std::unexpected(core::invalid_input("Use only a metric query for variance."));
  }
  if (!query.metric) return std::unexpected(core::missing_value("Select a metric and comparison."));
  if (!query.metric->compare) {
    return std::unexpected(core::missing_value("Choose a comparison period or budget."));
  }
  const core::Json result = TAVORO_TRY(ai_metric(books, calls.reads, *query.metric));
  std::vector<ExplanationFact> facts;
  const core::Json* rows = core::json_member(result, "rows");
  // A result without a row array gives no facts, not an error; the explanation is then written
  // with empty lists.
  if (rows == nullptr || !rows->is_array()) return facts;
  for (const core::Json& row : *rows) {
    const core::Json* compare = core::json_member(row, "compare");
    const core::Json* delta = core::json_member(row, "delta");
    // A row without a comparison or a difference is left out, since the statement promises both. A
    // missing current value does not drop the row; it is written as null.
    if (!present(compare) || !present(delta)) continue;
    facts.push_back(ExplanationFact{
        .statement = variance_label(row) + ": current amount, comparison amount and difference.",
        .evidence_ids = {},
        .values = {core::json_member_or_null(row, "value"), *compare, *delta},
        .count = std::nullopt,
    });
  }
  return facts;
}

// Reads the change through the caller's reader and leaves the wording to blocked_change_facts. A
// reader that was not set is an internal error, as the person asking cannot mend it.
core::Result<std::vector<ExplanationFact>> blocked_facts(BooksContext& books,
                                                         const AiExplainCalls& calls,
                                                         const ExplainQuery& query) {
  if (query.metric || query.current_line_id || query.previous_line_id) {
    return std::unexpected(core::invalid_input("Use only a ChangeSet id for a blocked change."));
  }
  if (!query.change_id) return std::unexpected(core::missing_value("Choose your ChangeSet."));
  if (!calls.change_reply) return std::unexpected(core::internal_error("no change reader"));
  const changes::AiChangeRecord change = TAVORO_TRY(calls.change_reply(books, *query.change_id));
  return blocked_change_facts(change);
}

// Pairs a label with a pointer to the payslip field it names, so one loop can compare every listed
// amount. `always` keeps the fact even when the two payslips agree.
struct PayslipAmount {
  std::string_view label;
  core::Amount ExplainedPayslip::*amount;
  bool always;
};

// The order here is the order of the facts and so decides their numbers. Net pay stands first and
// is always written, so it is f1 and a comparison never comes out empty.
constexpr std::array kPayslipAmounts{
    PayslipAmount{"Net pay", &ExplainedPayslip::net_pay, true},
    PayslipAmount{"Gross pay", &ExplainedPayslip::gross_pay, false},
    PayslipAmount{"PAYE", &ExplainedPayslip::paye, false},
    PayslipAmount{"NSSF", &ExplainedPayslip::nssf, false},
    PayslipAmount{"SHA", &ExplainedPayslip::sha, false},
    PayslipAmount{"Housing levy", &ExplainedPayslip::housing_levy, false},
    PayslipAmount{"Voluntary deductions", &ExplainedPayslip::voluntary_deductions, false},
};

// Compares two payslip lines of one employee, amount by amount, and leaves out unchanged amounts
// other than net pay. Both lines are evidence for each fact.
core::Result<std::vector<ExplanationFact>> payslip_facts(BooksContext& books,
                                                         const AiExplainCalls& calls,
                                                         const ExplainQuery& query) {
  if (query.metric || query.change_id) {
    return std::unexpected(core::invalid_input("Use only two payslip line ids."));
  }
  if (!query.current_line_id) {
    return std::unexpected(core::missing_value("Choose the current payslip line."));
  }
  if (!query.previous_line_id) {
    return std::unexpected(core::missing_value("Choose the previous payslip line."));
  }
  if (!calls.payslip_line) return std::unexpected(core::internal_error("no payslip reader"));
  const ExplainedPayslip current = TAVORO_TRY(calls.payslip_line(books, *query.current_line_id));
  const ExplainedPayslip previous = TAVORO_TRY(calls.payslip_line(books, *query.previous_line_id));
  // The employees can be compared only once both lines are read. The same line given twice would
  // pass that test, so the ids are compared as well.
  if (current.employee_id != previous.employee_id ||
      *query.current_line_id == *query.previous_line_id) {
    return std::unexpected(
        core::invalid_input("Compare different payslips for the same employee."));
  }
  const core::CurrencyStyle style = TAVORO_TRY(read_money_style(books, calls.reads));
  std::vector<ExplanationFact> facts;
  for (const PayslipAmount& amount : kPayslipAmounts) {
    const core::Amount now = current.*amount.amount;
    const core::Amount before = previous.*amount.amount;
    // Current minus previous, so a rise is positive: 5200 now and 5000 before give 200. The sum
    // can fail, and then no facts are returned.
    const core::Amount difference = TAVORO_TRY(core::add_amounts(now, -before));
    if (difference == 0 && !amount.always) continue;
    ExplanationFact fact{
        .statement =
            std::string(amount.label) + ": current amount, previous amount and difference.",
        .evidence_ids = {*query.current_line_id, *query.previous_line_id},
        .values = {},
        .count = std::nullopt,
    };
    // The values follow the order the statement names them in; a reader matches them by position.
    for (const core::Amount value : {now, before, difference}) {
      core::Json money = TAVORO_TRY(write_read_money(style, value));
      fact.values.push_back(std::move(money));
    }
    facts.push_back(std::move(fact));
  }
  return facts;
}

// Numbers the facts by position, from 1, and writes them under the scope. The summary lists every
// fact id in the same order, so the first of three facts is f1 in both places.
core::Json write_explanation(const ReadScope& scope, const std::vector<ExplanationFact>& facts) {
  core::Json written = core::Json::array();
  core::Json ids = core::Json::array();
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const ExplanationFact& fact = facts[i];
    const std::string id = "f" + std::to_string(i + 1);
    core::Json out = core::Json::object();
    out["id"] = id;
    out["number"] = i + 1;
    out["statement"] = fact.statement;
    out["evidence_ids"] = fact.evidence_ids;
    out["values"] = fact.values;
    // The field is always written, as null where the fact counts nothing, so a null is not a count
    // of zero.
    out["count"] = fact.count ? core::Json(*fact.count) : core::Json();
    written.push_back(std::move(out));
    ids.push_back(id);
  }
  core::Json result = core::Json::object();
  put_read_scope_entry(result, scope);
  result["facts"] = std::move(written);
  result["summary_fact_ids"] = std::move(ids);
  return result;
}

}  // namespace

// Works from the change record alone, without reading the books. The status fact is always there;
// the others appear only when their condition holds, and each names the change as its evidence.
std::vector<ExplanationFact> blocked_change_facts(const changes::AiChangeRecord& change) {
  const std::vector<std::string> evidence{change.id};
  const auto fact = [&evidence](std::string statement, std::optional<std::uint64_t> count) {
    return ExplanationFact{std::move(statement), evidence, {}, count};
  };
  const changes::AiPreview& preview = change.preview;
  std::vector<ExplanationFact> facts;
  facts.push_back(fact(
      "The recorded ChangeSet status is " +
          std::string(changes::kChangeStatusWords[static_cast<std::size_t>(change.status)]) + ".",
      std::nullopt));
  if (!change.auto_allowed) {
    facts.push_back(
        fact("Automatic application is not allowed; the signed-in person must review the preview.",
             std::nullopt));
  }
  if (preview.tainted) {
    facts.push_back(
        fact("The change contains imported, attached or another person's content.", std::nullopt));
  }
  if (preview.approval_required)
    facts.push_back(fact("The preview requires approval.", std::nullopt));
  // Points at the preview's own lists without copying them. An empty list gives no fact; a list of
  // two duplicates gives one fact with the count 2, and the items themselves are not repeated.
  const std::pair<const std::vector<std::string>*, std::string_view> listed[] = {
      {&preview.intent_mismatches, "The preview contains intent mismatches."},
      {&preview.duplicates, "The preview contains possible duplicates."},
      {&preview.unreviewed, "The preview lists unreviewed automatic changes."},
  };
  for (const auto& [items, statement] : listed) {
    if (!items->empty()) facts.push_back(fact(std::string(statement), items->size()));
  }
  return facts;
}

// Both the method and the kind must match one registered row, so a method cannot be used to ask
// for another method's kind. The common path for both entry points below.
core::Result<core::Json> ai_explain(BooksContext& books, const AiExplainCalls& calls,
                                    std::string_view method, const ExplainQuery& query) {
  const auto rows = ai_explains();
  const auto row = std::ranges::find_if(rows, [&](const AiReadRow& candidate) {
    return candidate.method == method && candidate.key == query.kind;
  });
  if (row == rows.end()) {
    return std::unexpected(core::out_of_coverage("This method only explains its own named kind."));
  }
  // Permission and then the module switch are checked before the period is resolved or any fact is
  // read, so a refused request stops here.
  TAVORO_TRY(ai_require_permission(books, row->permission));
  if (!row->block.empty()) TAVORO_TRY(calls.reads.require_module(books, row->block));
  // An explanation takes no period or filters of its own; the scope is described with the default
  // period, an empty list query and zero counts.
  const ResolvedReadPeriod period =
      TAVORO_TRY(resolve_read_period(books, calls.reads.context_reads, std::nullopt));
  const ReadScope scope = TAVORO_TRY(
      describe_read_filters(books, period, ListQuery{}, 0, 0, "Permitted explanation", row->doc));

  std::vector<ExplanationFact> facts;
  // The last branch takes every key not named above it. A kind added to the registered rows needs
  // its own branch here, or it is answered as a payslip comparison.
  if (row->key == "variance") {
    facts = TAVORO_TRY(variance_facts(books, calls, query));
  } else if (row->key == "blocked") {
    facts = TAVORO_TRY(blocked_facts(books, calls, query));
  } else {
    facts = TAVORO_TRY(payslip_facts(books, calls, query));
  }
  return write_explanation(scope, facts);
}

// The entry for methods tied to one kind; ai_explain refuses the query if its kind is not the
// method's own.
core::Result<core::Json> ai_explain_method(BooksContext& books, const AiExplainCalls& calls,
                                           std::string_view method,
                                           std::span<const core::Json> args) {
  const ExplainQuery query = TAVORO_TRY(parse_read_query<ExplainQuery>(argument_at(args, 0)));
  return ai_explain(books, calls, method, query);
}

// The entry that takes the kind from the query and looks up the method registered for it. It
// passes that method to ai_explain, so the permission and module checks are the same by either
// road.
core::Result<core::Json> ai_explain_kind_method(BooksContext& books, const AiExplainCalls& calls,
                                                std::span<const core::Json> args) {
  const ExplainQuery query = TAVORO_TRY(parse_read_query<ExplainQuery>(argument_at(args, 0)));
  const auto rows = ai_explains();
  const auto row = std::ranges::find(rows, query.kind, &AiReadRow::key);
  if (row == rows.end()) {
    return std::unexpected(core::out_of_coverage("Choose a registered explanation."));
  }
  return ai_explain(books, calls, row->method, query);
}

}  // namespace tavoro::db
