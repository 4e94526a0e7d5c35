// Explanations: numbered facts the assistant quotes instead of guessing why a
// figure moved (a metric against a comparison), why a change did not apply by
// itself (its status and what its preview asks), or why a payslip differs
// from another of the same employee.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "changes/proposal_records.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/ai/read_queries.hpp"
#include "db/ai/read_reports.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The amounts of a live payslip line that an explanation compares, in the
// order its facts come.
struct ExplainedPayslip {
  std::string employee_id;
  core::Amount net_pay = 0;
  core::Amount gross_pay = 0;
  core::Amount paye = 0;
  core::Amount nssf = 0;
  core::Amount sha = 0;
  core::Amount housing_levy = 0;
  core::Amount voluntary_deductions = 0;

  bool operator==(const ExplainedPayslip&) const = default;
};

// What the explanations read outside the assistant's reads: the acting
// person's change as the change methods answer it, and a live payslip line
// (NOT_FOUND "This payslip line is unavailable." for a removed line or one of
// a discarded run).
using AiChangeRead =
    std::function<core::Result<changes::AiChangeRecord>(BooksContext&, std::string_view)>;
using AiPayslipRead =
    std::function<core::Result<ExplainedPayslip>(BooksContext&, std::string_view)>;

struct AiExplainCalls {
  AiReadCalls reads;
  AiChangeRead change_reply;
  AiPayslipRead payslip_line;
};

struct ExplanationFact {
  std::string statement;
  std::vector<std::string> evidence_ids;
  std::vector<core::Json> values;  // ReadMoney
  std::optional<std::uint64_t> count;

  bool operator==(const ExplanationFact&) const = default;
};

// Why a change is where it is: its status, then each thing its preview asks of
// a person.
std::vector<ExplanationFact> blocked_change_facts(const changes::AiChangeRecord& change);

// {scope, facts, summary_fact_ids} of the explanation whose method is `method`
// and whose kind is the query's.
core::Result<core::Json> ai_explain(BooksContext& books, const AiExplainCalls& calls,
                                    std::string_view method, const ExplainQuery& query);

// The body of the explanation methods: the called name's explanation.
core::Result<core::Json> ai_explain_method(BooksContext& books, const AiExplainCalls& calls,
                                           std::string_view method,
                                           std::span<const core::Json> args);

// The body of aiExplain: the explanation of the query's kind.
core::Result<core::Json> ai_explain_kind_method(BooksContext& books, const AiExplainCalls& calls,
                                                std::span<const core::Json> args);

}  // namespace tavoro::db
