// The one way a domain planner touches the plan and the books: every read is
// made through the assistant's read gate and kept as a precondition (and taints
// the plan when it returns imported or foreign content), every step passes the
// assistant's method gate, and the preview lines, undo entries and marks of
// what cannot be undone are added here. Also the field readers every planner
// shares, so that a missing field or a bad amount reads the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/ai/plan/change_planner.hpp"

namespace tavoro::changes {
enum class AiTaintSource : std::uint8_t;
}  // namespace tavoro::changes

namespace tavoro::db {

// Runs an assistant read and keeps it, with its answer, as a precondition; the
// same read again in one planning answers what the first did.
core::Result<core::Json> plan_read(PlannerContext& context, std::string_view method,
                                   std::vector<core::Json> args);

// The element of a list read (with no arguments, or the given ones for a list
// whose filter argument is required) whose "id" is the text `id`; NOT_FOUND
// "Record not found." otherwise.
core::Result<core::Json> find_plan_record(PlannerContext& context, std::string_view list_method,
                                          std::string_view id, std::vector<core::Json> args = {});

// The same, the list read narrowed to that id (record_of), for a list that
// takes `ids`.
core::Result<core::Json> find_named_record(PlannerContext& context, std::string_view list_method,
                                           std::string_view id);

// The argument of a list read narrowed to the record of this id, read by its
// key: a change reads what it names, never a list that grows with the book
// (listEntries, listContacts, stockItems and the other lists that take `ids`).
std::vector<core::Json> record_of(std::string_view id);

// {"ids": [id]} for an undo guard, where the id may be a step's reply
// (step_result_id), bound when the change is applied.
core::Json named_by(core::Json id);

// The same for the records of these ids: the accounts a journal's lines name.
std::vector<core::Json> records_of(std::vector<std::string> ids);

// The text `member` of each object of `rows` (or of the one object), each once
// in first-seen order; rows without one name nothing (the step refuses them).
std::vector<std::string> member_texts(const core::Json& rows, std::string_view member);

// The arguments of listStatementLines for the waiting lines of these ids: a
// change reads the lines it names, never the whole inbox.
std::vector<core::Json> waiting_lines_of(std::vector<std::string> ids);

// A document by its get method; a document another person requested taints
// the plan. NOT_FOUND "Document not found." for none.
core::Result<core::Json> load_plan_document(PlannerContext& context, std::string_view get_method,
                                            std::string_view id);

// Adds a step after the assistant's method gate; its index in the plan.
core::Result<std::size_t> push_plan_step(PlannerContext& context, std::string_view method,
                                         std::vector<core::Json> args);

void push_preview_line(PlannerContext& context, std::string label,
                       std::optional<std::string> before, std::string after);

// Undoing the change calls `method` on each row of `table` that the step created.
void push_undo_created(PlannerContext& context, std::size_t step, std::string_view table,
                       std::string_view method);

// Undoing the change runs `method` with `args`, once the guard read
// `guard_method` with `guard_args` still answers as it did; both argument lists
// are kept as value trees, so the plan's text does not depend on key order.
void push_undo_restore(PlannerContext& context, std::string_view method,
                       std::vector<core::Json> args, std::string_view guard_method,
                       std::vector<core::Json> guard_args);

// The change cannot be fully undone: the reason is shown and kept as an undo entry.
void mark_not_undoable(PlannerContext& context, std::string reason);

// The plan goes to the tax authority: class Send and the block "etims".
void mark_etims_send(PlannerContext& context);

// {"$result": step, "path": ["id"]}: the id in an earlier step's reply.
core::Json step_result_id(std::size_t step);

// The taint sources a read's answer carries ("foreign": true, "origin":
// "import", anywhere in it), repeats kept.
std::vector<changes::AiTaintSource> read_taint_sources(const core::Json& value);

// Marks the plan tainted by each source, each listed once.
void taint_plan(changes::Plan& plan, std::span<const changes::AiTaintSource> sources);

// The value with every object's members sorted by name, as plans hold free values.
core::Json plan_value_tree(core::Json value);

// ---- field readers -------------------------------------------------------------

// A required text member; MISSING_VALUE "Provide <field>." when absent or not text.
core::Result<std::string> plan_text(const core::Json& object, std::string_view field);

// A decimal text member in minor units (at most 13 whole digits, two decimals).
core::Result<core::Amount> plan_money(const core::Json& object, std::string_view field);

// The same, greater than zero: INVALID_AMOUNT "The amount must be greater than zero.".
core::Result<core::Amount> plan_positive_money(const core::Json& object, std::string_view field);

// A stored amount of minor units, within the safe range.
core::Result<core::Amount> plan_stored_amount(const core::Json& value);

// The "quantity" text as a number (thousandths divided by 1000), never negative.
core::Result<double> plan_quantity(const core::Json& holder);

// The operation's "amount_basis": true for "inclusive", false for "exclusive".
core::Result<bool> plan_amount_basis(const core::Json& operation);

// The engine's dims {branch, department, project} of the assistant's dims
// {branchId, departmentId, projectId}; an absent member is null.
core::Json plan_dims(const core::Json& dims);

// The standard VAT rate in basis points of the book context's pack on `date`.
core::Result<std::uint32_t> plan_pack_rate(const core::Json& book_context, std::string_view date);

}  // namespace tavoro::db
