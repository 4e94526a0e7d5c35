/*
 * Serves domain planners as the layer between an operation's JSON and the change plan held in
 * PlannerContext. Reads go through plan_read, which sorts the answer into a canonical tree,
 * derives taint from it and appends it to plan.pre; the record and document finders are built on
 * that read. The push and mark functions append to the steps, preview and undo of the same plan,
 * and the index that push_plan_step returns is what push_undo_created and step_result_id refer to
 * later. The field readers leave the plan alone and turn a bad member into an error for TAVORO_TRY
 * to pass up.
 */
#include "db/ai/plan/planner_lookups.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "changes/plan_record.hpp"
#include "changes/preview_record.hpp"
#include "core/actor.hpp"
#include "core/money_text.hpp"
#include "core/result.hpp"
#include "core/vat_rates.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

using changes::AiTaintSource;

// Tests an object's own marks before going into its members, so an outer object is reported before
// those inside it. Repeats are pushed as they come; taint_plan drops them.
void collect_taint(const core::Json& value, std::vector<AiTaintSource>& sources) {
  if (value.is_array()) {
    for (const core::Json& element : value) collect_taint(element, sources);
    return;
  }
  if (!value.is_object()) return;
  // Only the JSON boolean true counts; the text "true" is not equal to it.
  if (const auto foreign = value.find("foreign"); foreign != value.end() && *foreign == true) {
    sources.push_back(AiTaintSource::ForeignAuthor);
  }
  // The match is exact, so "Import" with a capital adds nothing.
  if (const auto origin = value.find("origin");
      origin != value.end() && origin->is_string() && *origin == "import") {
    sources.push_back(AiTaintSource::Import);
  }
  // Iterating an object visits its member values, so marks are found at any depth, also below an
  // object that was marked itself.
  for (const core::Json& member : value) collect_taint(member, sources);
}

// The documents that name the person who asked for them, with their table.
std::optional<std::string_view> requester_table(std::string_view get_method) {
  // Whole statements are kept here: the method name only selects one and does not become part of
  // the SQL text, while the id is bound to the placeholder.
  static constexpr std::pair<std::string_view, std::string_view> kTables[] = {
      {"getBill", "SELECT requester_id FROM bills WHERE id=?"},
      {"getPurchaseOrder", "SELECT requester_id FROM purchase_orders WHERE id=?"},
      {"getRequest", "SELECT requester_id FROM requests WHERE id=?"},
      {"getPaymentRun", "SELECT requester_id FROM payment_runs WHERE id=?"},
  };
  for (const auto& [method, sql] : kTables) {
    if (method == get_method) return sql;
  }
  // Not an error: load_plan_document then skips the comparison of requester and actor.
  return std::nullopt;
}

// Normalizes each argument by itself; the order of the list stays, because arguments are
// positional.
std::vector<core::Json> value_trees(std::vector<core::Json> values) {
  for (core::Json& value : values) value = plan_value_tree(std::move(value));
  return values;
}

// An absent member, a null, a number and a holder that is no object all end in the same
// MISSING_VALUE.
core::Result<std::string> required_text_member(const core::Json& object, std::string_view field) {
  if (object.is_object()) {
    if (const auto found = object.find(field); found != object.end() && found->is_string()) {
      return found->get<std::string>();
    }
  }
  return std::unexpected(core::missing_value("Provide " + std::string(field) + "."));
}

// Replaces whatever error the rate lookup gave with a storage error; a rate that was found passes
// unchanged.
core::Result<std::uint32_t> rate_or_storage(core::Result<std::uint32_t> rate) {
  if (!rate) return std::unexpected(core::storage_error());
  return rate;
}

// Works for any row type that core::row_in_effect accepts and that has a rate_bps member, so each
// pack may have rows of its own type.
template <class Row>
core::Result<std::uint32_t> rate_bps_in_effect(const std::vector<Row>& rows,
                                               std::string_view date) {
  const Row row = TAVORO_TRY(core::row_in_effect(rows, date));
  return row.rate_bps;
}

}  // namespace

// Recurses through arrays and objects. Arrays keep their order, since it carries meaning, and each
// object is rebuilt by name; scalars and null come back as they are.
core::Json plan_value_tree(core::Json value) {
  if (value.is_array()) {
    for (core::Json& element : value) element = plan_value_tree(std::move(element));
    return value;
  }
  if (!value.is_object()) return value;
  // Members are emplaced in the map's order, so the result is sorted even where the JSON type
  // keeps insertion order.
  std::map<std::string, core::Json, std::less<>> sorted;
  for (auto& [key, member] : value.items()) sorted.emplace(key, plan_value_tree(std::move(member)));
  core::Json tree = core::Json::object();
  for (auto& [key, member] : sorted) tree.emplace(key, std::move(member));
  return tree;
}

std::vector<AiTaintSource> read_taint_sources(const core::Json& value) {
  std::vector<AiTaintSource> sources;
  collect_taint(value, sources);
  return sources;
}

// Marks add up over the planning: tainted is set here but not cleared, and an empty source list
// leaves the preview as it was. Import, ForeignAuthor, Import adds two entries to a fresh preview.
void taint_plan(changes::Plan& plan, std::span<const AiTaintSource> sources) {
  changes::AiPreview& preview = plan.preview;
  for (const AiTaintSource source : sources) {
    preview.tainted = true;
    if (std::ranges::find(preview.taint_sources, source) == preview.taint_sources.end()) {
      preview.taint_sources.push_back(source);
    }
  }
}

core::Result<core::Json> plan_read(PlannerContext& context, std::string_view method,
                                   std::vector<core::Json> args) {
  // Asked before the search for a held answer, so that a read which is not permitted is refused
  // even if its answer is already in the plan.
  TAVORO_TRY(ai_require_read_permission(context.books, method));
  // With the arguments in canonical form, neither the comparison below nor the stored precondition
  // depends on the member order the caller used.
  args = value_trees(std::move(args));
  // Planning writes nothing, so a read made again answers as it did; each
  // operation of a change reading the whole chart afresh, and keeping it as a
  // precondition of its own, made a change's planning follow the chart's size.
  const auto held = std::ranges::find_if(context.plan.pre, [&](const changes::Assertion& read) {
    return read.method == method && read.args == args;
  });
  // The taint of this answer was marked when it was first read, so nothing is added to the plan
  // here.
  if (held != context.plan.pre.end()) return held->expected;
  // A failed call returns from here, before the plan has been touched.
  core::Json reply = TAVORO_TRY(context.calls.call(context.books, method, args));
  core::Json result = plan_value_tree(std::move(reply));
  std::vector<AiTaintSource> sources = read_taint_sources(result);
  // Statement lines taint the plan by the method alone, even when the answer is an empty list.
  if (method == "listStatementLines") sources.push_back(AiTaintSource::Statement);
  taint_plan(context.plan, sources);
  // args can be moved only now, after the call has used it; result is copied because it is also
  // returned.
  context.plan.pre.push_back({std::string(method), std::move(args), result, {}});
  return result;
}

// The whole list answer becomes the precondition, not just the element found, and it stays in the
// plan when the id is missing. Elements that are no objects or have no text id are passed over,
// and the first match wins.
core::Result<core::Json> find_plan_record(PlannerContext& context, std::string_view list_method,
                                          std::string_view id, std::vector<core::Json> args) {
  const core::Json list = TAVORO_TRY(plan_read(context, list_method, std::move(args)));
  if (list.is_array()) {
    for (const core::Json& element : list) {
      if (!element.is_object()) continue;
      const auto found = element.find("id");
      if (found != element.end() && found->is_string() &&
          found->get_ref<const std::string&>() == id) {
        return element;
      }
    }
  }
  return std::unexpected(core::not_found("Record not found."));
}

core::Result<core::Json> find_named_record(PlannerContext& context, std::string_view list_method,
                                           std::string_view id) {
  return find_plan_record(context, list_method, id, record_of(id));
}

// The outer braces are the argument list, not a JSON array: for the id "a" this is one argument,
// {"ids":["a"]}.
std::vector<core::Json> record_of(std::string_view id) {
  return {core::Json{{"ids", core::Json::array({id})}}};
}

core::Json named_by(core::Json id) {
  return core::Json{{"ids", core::Json::array({std::move(id)})}};
}

std::vector<core::Json> records_of(std::vector<std::string> ids) {
  return {core::Json{{"ids", std::move(ids)}}};
}

// For rows [{"m":"x"},{"m":1},{"m":"x"},{"m":"y"}] and member "m" the result is x, y: the number
// is skipped and the repeat dropped.
std::vector<std::string> member_texts(const core::Json& rows, std::string_view member) {
  std::vector<std::string> texts;
  // A lone object is wrapped so that it takes the same path as a list of one.
  if (rows.is_object()) return member_texts(core::Json::array({rows}), member);
  if (!rows.is_array()) return texts;
  for (const core::Json& row : rows) {
    if (!row.is_object()) continue;
    const auto found = row.find(member);
    if (found == row.end() || !found->is_string()) continue;
    const std::string& text = found->get_ref<const std::string&>();
    if (std::ranges::find(texts, text) == texts.end()) texts.push_back(text);
  }
  return texts;
}

// Two arguments by position: the text "new" first, then the object with the ids.
std::vector<core::Json> waiting_lines_of(std::vector<std::string> ids) {
  return {core::Json("new"), core::Json{{"ids", std::move(ids)}}};
}

core::Result<core::Json> load_plan_document(PlannerContext& context, std::string_view get_method,
                                            std::string_view id) {
  core::Json document = TAVORO_TRY(plan_read(context, get_method, {core::Json(id)}));
  // The requester comes straight from the table, not from the document, and this query is not kept
  // in plan.pre.
  if (const auto sql = requester_table(get_method)) {
    const SqlValue requester =
        TAVORO_TRY(query_scalar(context.books.connection, *sql, {std::string(id)}));
    const BooksContext& books = context.books;
    // The pointer is formed only when session_actor holds a value; without one, ai_actor_id gets
    // null.
    const std::string acting =
        core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
    // A requester that is null or not text adds no taint here, and neither does one equal to the
    // acting id.
    if (const auto* text = std::get_if<std::string>(&requester);
        text != nullptr && *text != acting) {
      const AiTaintSource foreign[] = {AiTaintSource::ForeignAuthor};
      taint_plan(context.plan, foreign);
    }
  }
  // Tested on the answer itself: a null document has by now been kept as a precondition like any
  // other read.
  if (document.is_null()) return std::unexpected(core::not_found("Document not found."));
  return document;
}

// The gate runs first, so a refused method adds no step. The index is the size after the push
// minus one: the first step gets 0, the second 1.
core::Result<std::size_t> push_plan_step(PlannerContext& context, std::string_view method,
                                         std::vector<core::Json> args) {
  TAVORO_TRY(ai_check_method(context.books, method));
  context.plan.steps.push_back({std::string(method), value_trees(std::move(args))});
  return context.plan.steps.size() - 1;
}

void push_preview_line(PlannerContext& context, std::string label,
                       std::optional<std::string> before, std::string after) {
  context.plan.preview.lines.push_back({std::move(label), std::move(before), std::move(after)});
}

void push_undo_created(PlannerContext& context, std::size_t step, std::string_view table,
                       std::string_view method) {
  context.plan.undo.push_back(
      {changes::Undo::Created{step, std::string(table), std::string(method)}});
}

void push_undo_restore(PlannerContext& context, std::string_view method,
                       std::vector<core::Json> args, std::string_view guard_method,
                       std::vector<core::Json> guard_args) {
  changes::Step step{std::string(method), value_trees(std::move(args))};
  context.plan.undo.push_back({changes::Undo::Restore{std::move(step), std::string(guard_method),
                                                      value_trees(std::move(guard_args))}});
}

// The reason is copied into the preview first and moved into the undo entry last; the other way
// round, the preview would get a moved-from text. One call makes the whole plan irreversible,
// whatever its other operations are.
void mark_not_undoable(PlannerContext& context, std::string reason) {
  changes::AiPreview& preview = context.plan.preview;
  preview.reversible = false;
  preview.irreversible.push_back(reason);
  context.plan.undo.push_back({changes::Undo::NotUndone{std::move(reason)}});
}

void mark_etims_send(PlannerContext& context) {
  raise_plan_class(context.plan, changes::AiActionClass::Send);
  std::vector<std::string>& blocks = context.plan.blocks;
  // The search keeps a single "etims" entry however many operations of the plan ask for it.
  if (std::ranges::find(blocks, "etims") == blocks.end()) blocks.emplace_back("etims");
}

// A reference, not a value: for step 2 it is {"$result":2,"path":["id"]}, usable before that step
// has run.
core::Json step_result_id(std::size_t step) {
  return core::Json{{"$result", step}, {"path", core::Json::array({"id"})}};
}

core::Result<std::string> plan_text(const core::Json& object, std::string_view field) {
  return required_text_member(object, field);
}

// The sign is not judged here; plan_positive_money and callers that refuse negatives test it
// themselves.
core::Result<core::Amount> plan_money(const core::Json& object, std::string_view field) {
  const std::string text = TAVORO_TRY(required_text_member(object, field));
  return core::parse_money_decimal(text);
}

core::Result<core::Amount> plan_positive_money(const core::Json& object, std::string_view field) {
  const core::Amount amount = TAVORO_TRY(plan_money(object, field));
  if (amount <= 0)
    return std::unexpected(core::invalid_amount("The amount must be greater than zero."));
  return amount;
}

// A text or a number with a fraction part, even 5.0, is refused and not rounded.
core::Result<core::Amount> plan_stored_amount(const core::Json& value) {
  if (value.is_number_integer()) {
    const auto amount = value.get<std::int64_t>();
    if (amount >= -core::kMaxSafeAmount && amount <= core::kMaxSafeAmount) return amount;
  }
  return std::unexpected(core::unsafe_amount());
}

// Precision is decided in whole thousandths: "2.125" becomes 2125 and then 2.125, while "1.0005"
// is refused and not rounded. Zero is accepted.
core::Result<double> plan_quantity(const core::Json& holder) {
  const std::string text = TAVORO_TRY(required_text_member(holder, "quantity"));
  const std::int64_t milli =
      TAVORO_TRY(core::parse_decimal(text, core::kQuantityScale, core::kQuantityIntegerDigits));
  if (milli < 0) return std::unexpected(core::invalid_input("The quantity cannot be negative."));
  return static_cast<double>(milli) / 1000.0;
}

// There is no default: any other value, "Inclusive" included, gets the same error as an absent
// one.
core::Result<bool> plan_amount_basis(const core::Json& operation) {
  if (operation.is_object()) {
    if (const auto basis = operation.find("amount_basis"); basis != operation.end()) {
      if (*basis == "inclusive") return true;
      if (*basis == "exclusive") return false;
    }
  }
  return std::unexpected(
      core::missing_value("Say whether the amount includes tax or excludes tax."));
}

core::Json plan_dims(const core::Json& dims) {
  // A missing member becomes a default Json, which is null, and dims that are no object give three
  // nulls, so the result has all three members whatever comes in.
  const auto member = [&dims](std::string_view name) -> core::Json {
    if (!dims.is_object()) return nullptr;
    const auto found = dims.find(name);
    return found == dims.end() ? core::Json() : *found;
  };
  return core::Json{{"branch", member("branchId")},
                    {"department", member("departmentId")},
                    {"project", member("projectId")}};
}

// The date picks the row: for pack "ke", 2020-06-30 gives 1400 (14 percent) and 2021-01-01 gives
// 1600. An id without a pack here is OUT_OF_COVERAGE, while an absent packId is MISSING_VALUE.
core::Result<std::uint32_t> plan_pack_rate(const core::Json& book_context, std::string_view date) {
  const std::string pack = TAVORO_TRY(required_text_member(book_context, "packId"));
  if (pack == "ke") return rate_or_storage(rate_bps_in_effect(core::ke_vat_rates(), date));
  if (pack == "ng") return rate_or_storage(rate_bps_in_effect(core::ng_vat_rates(), date));
  if (pack == "za") return rate_bps_in_effect(core::za_vat_rates(), date);
  return std::unexpected(core::out_of_coverage("No tax pack is available for this book."));
}

}  // namespace tavoro::db
