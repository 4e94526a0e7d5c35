// The assistant's report reads: one envelope over the books' own report
// methods (which filters each report honours, and the exact arguments the
// assistant's period and filters become), the customer receivables the
// envelope computes itself, and the metric families chosen by name.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money_text.hpp"
#include "db/ai/engine_call.hpp"
#include "db/ai/read_projection.hpp"
#include "db/ai/read_queries.hpp"
#include "db/base/books_context.hpp"
#include "db/base/record_members.hpp"

namespace tavoro::db {

// What the reads call outside the assistant's domain: the report and metric
// methods through the entry, so that the assistant's gate and grants hold for
// them as for a direct call; the company and the book context a period is
// resolved in through their bound bodies, which answer the assistant's own
// reads without a gate of their own; and the books' module switches.
struct AiReadCalls {
  AiEngineCall call;
  AiEngineCall context_reads;
  AiModuleCheck require_module;
  // How amounts are written for the assistant: the company's currency.
  AiMoneyStyle money_style;
  // The record kinds whose members their domains declare.
  std::span<const RecordMembers> record_members;
};

inline constexpr std::size_t kMaxReceivableContacts = 50;

// How the reads write amounts: in the company's currency, read through the
// entry ("No company" without a record).
core::Result<core::CurrencyStyle> read_money_style(BooksContext& books, const AiReadCalls& calls);

// {result_id, scope, report}: the report method's reply projected for the
// assistant, under a scope of the resolved period and the filter.
core::Result<core::Json> ai_report(BooksContext& books, const AiReadCalls& calls,
                                   const ReportQuery& query);

// Customers' receivable balances from the ledger as at a date: {asAt,
// customers, total, credits, creditTotal, net}, amounts as ReadMoney.
core::Result<core::Json> ai_receivables(BooksContext& books, const AiReadCalls& calls,
                                        std::string_view as_at, const ListQuery& filter);

// The metric family of the query's `metric` id, run with the query's other six
// fields.
core::Result<core::Json> ai_metric(BooksContext& books, const AiReadCalls& calls,
                                   const MetricToolQuery& query);

// The method bodies: aiReport (a ReportQuery), aiReceivables (a resolved
// period, then an optional ListQuery) and aiMetric (a MetricToolQuery).
core::Result<core::Json> ai_report_method(BooksContext& books, const AiReadCalls& calls,
                                          std::span<const core::Json> args);
core::Result<core::Json> ai_receivables_method(BooksContext& books, const AiReadCalls& calls,
                                               std::span<const core::Json> args);
core::Result<core::Json> ai_metric_method(BooksContext& books, const AiReadCalls& calls,
                                          std::span<const core::Json> args);

}  // namespace tavoro::db
