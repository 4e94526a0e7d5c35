// The sales documents: invoices (create, edit a draft, issue, record a payment,
// cancel) and quotes (create, convert). Document lines reach the engine with
// their tax class and the dated rate of the book's pack already fixed, and a
// line that oversells a tracked item needs approval. Issuing in a book linked
// to eTIMS goes to the tax authority (class Send).
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"

namespace tavoro::db {

// Plans one sales operation (its value tree, aliases resolved) into the context.
core::Status plan_sales_op(PlannerContext& context, const core::Json& operation);

// The engine lines of the assistant's document lines dated `date`: the tax
// class from the line, its item or the book, the pack's rate on that date, and
// an oversell of a tracked item confirmed for approval.
core::Result<core::Json> plan_document_lines(PlannerContext& context, const core::Json& lines,
                                             std::string_view date, bool inclusive);

// The class of an issue: Send (and the block "etims") in a book linked to
// eTIMS, with the warning that a signed invoice is corrected by a credit note;
// Post otherwise.
core::Status plan_issue_class(PlannerContext& context);

// The whole input updateDraftInvoice takes, copied from a stored invoice.
core::Json document_input_fields(const core::Json& invoice);

}  // namespace tavoro::db
