// The values a run's expressions read, and the JSON that a worked-out value
// is written back as for the step that takes it.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/workflows/run_internals.hpp"
#include "ext/expr/expr_decimal.hpp"
#include "ext/expr/expr_syntax.hpp"

namespace tavoro::db {
namespace {

ext::ExprValue expr_value_of_json(const core::Json& value) {
  switch (value.type()) {
    case core::Json::value_t::boolean:
      return ext::ExprValue::of_boolean(value.get<bool>());
    case core::Json::value_t::number_integer:
    case core::Json::value_t::number_unsigned:
    case core::Json::value_t::number_float: {
      const auto number = ext::decimal_from_json(value);
      return number ? ext::ExprValue::of_number(*number) : ext::ExprValue::null();
    }
    case core::Json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      if (ext::is_numeric_text(text)) {
        if (const auto number = ext::decimal_from_text(text)) {
          return ext::ExprValue::of_number(*number);
        }
      }
      if (ext::is_date_text(text)) return ext::ExprValue::of_date(text);
      return ext::ExprValue::of_text(text);
    }
    case core::Json::value_t::array: {
      std::vector<ext::ExprValue> items;
      for (const core::Json& item : value) items.push_back(expr_value_of_json(item));
      return ext::ExprValue::of_list(std::move(items));
    }
    case core::Json::value_t::object:
      return ext::ExprValue::of_object(value);
    default:
      return ext::ExprValue::null();
  }
}

core::Json json_of_expr_value(const ext::ExprValue& value) {
  switch (value.kind) {
    case ext::ExprValueKind::Null:
      return nullptr;
    case ext::ExprValueKind::Boolean:
      return value.boolean;
    case ext::ExprValueKind::Number:
      return ext::decimal_text(value.number);
    case ext::ExprValueKind::Text:
    case ext::ExprValueKind::Date:
      return value.text;
    case ext::ExprValueKind::List: {
      core::Json items = core::Json::array();
      for (const ext::ExprValue& item : value.items) items.push_back(json_of_expr_value(item));
      return items;
    }
    case ext::ExprValueKind::Object:
      return value.object ? *value.object : core::Json::object();
  }
  return nullptr;
}

// The member at the path below `value`; none past a member that is missing.
const core::Json* member_at_path(const core::Json& value, std::span<const std::string> path) {
  const core::Json* at = &value;
  for (const std::string& key : path) {
    if (!at->is_object()) return nullptr;
    const auto found = at->find(key);
    if (found == at->end()) return nullptr;
    at = &*found;
  }
  return at;
}

}  // namespace

core::Result<core::Json> bound_values(BooksContext& books, const InstalledExtension& installed) {
  core::Json values = core::Json::object();
  for (const ext::Param& param : installed.manifest.params) values[param.id] = param.default_value;
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection, "SELECT slot_id,value_json FROM ext_bindings WHERE ext_id=?",
                     {installed.ext_id}));
  for (const RowMap& row : rows) {
    const std::string slot = TAVORO_TRY(row_string(row, "slot_id"));
    const std::string text = TAVORO_TRY(row_string(row, "value_json"));
    const core::Json value = core::parse_json(text);
    if (value.is_discarded()) return std::unexpected(core::storage_error());
    values[slot] = value;
  }
  return values;
}

namespace {

// The JSON a reference's parts name, or none.
const core::Json* referenced_json(const RunState& run, std::span<const std::string> parts) {
  if (parts.empty()) return nullptr;
  const std::string& root = parts.front();
  const std::span<const std::string> rest = parts.subspan(1);
  if (root == "record") return member_at_path(run.start.record, rest);
  if ((root == "param" || root == "slot") && rest.size() == 1)
    return member_at_path(run.bound, rest);
  if (root == "steps" && !rest.empty()) {
    const auto step = run.step_results.find(rest.front());
    if (step != run.step_results.end()) return member_at_path(step->second, rest.subspan(1));
  }
  return nullptr;
}

}  // namespace

core::Result<ext::ExprValue> RunEnvironment::reference(const ext::ExprReference& reference) const {
  const core::Json* found = referenced_json(run_, reference.parts);
  return found == nullptr ? ext::ExprValue::null() : expr_value_of_json(*found);
}

namespace {

// A broken book or engine is not an answer of the op: it ends the run.
bool is_fault(const core::EngineError& error) {
  return error.code == "STORAGE_ERROR" || error.code == "INTERNAL";
}

// What the op answers when called with nothing, through the same door as the
// run's steps; none where it refuses. Only a Look op is called: a condition
// never writes, whatever a stored manifest names.
core::Result<std::optional<core::Json>> lookup_answer(BooksContext& books, std::string_view op) {
  const WorkflowServices* services = books.find_state<WorkflowServices>();
  if (services == nullptr || services->call_operation == nullptr) return std::nullopt;
  if (services->call_facts != nullptr) {
    const auto facts = services->call_facts(op, core::Json::object());
    if (!facts || facts->class_rank != kLookRank) return std::nullopt;
  }
  auto reply = services->call_operation(books, op, core::Json::object());
  if (!reply) {
    if (is_fault(reply.error())) return std::unexpected(reply.error());
    return std::nullopt;
  }
  return reply->contains("data") ? (*reply)["data"] : *reply;
}

}  // namespace

core::Result<ext::ExprValue> RunEnvironment::lookup(std::string_view op,
                                                    std::string_view field) const {
  auto cached = run_.lookups.find(std::string(op));
  if (cached == run_.lookups.end()) {
    std::optional<core::Json> answer = TAVORO_TRY(lookup_answer(books_, op));
    cached = run_.lookups.emplace(std::string(op), std::move(answer)).first;
  }
  if (!cached->second) return ext::ExprValue::null();
  const core::Json& answer = *cached->second;
  const core::Json& row = answer.is_array() && !answer.empty() ? answer.front() : answer;
  const std::string key(field);
  const core::Json* found = member_at_path(row, std::span<const std::string>(&key, 1));
  return found == nullptr ? ext::ExprValue::null() : expr_value_of_json(*found);
}

core::Result<ext::ExprValue> evaluate_expression(BooksContext& books, const RunState& run,
                                                 const core::Json& expression) {
  const ext::CompiledExpression compiled = TAVORO_TRY(ext::CompiledExpression::compile(expression));
  return compiled.evaluate(RunEnvironment(books, run));
}

// A reference passes on the value it names as it is held, so that a number
// stays a number and a money text keeps its places; arrays and objects that
// are not an operator are worked out member by member, as the lines of a
// document are; an operator object is worked out as an expression.
core::Result<core::Json> step_value(BooksContext& books, const RunState& run,
                                    const core::Json& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (!ext::is_reference_text(text)) return value;
    std::vector<std::string> parts;
    for (const std::string_view part : ext::reference_parts(text)) parts.emplace_back(part);
    const core::Json* found = referenced_json(run, parts);
    return found == nullptr ? core::Json(nullptr) : *found;
  }
  if (value.is_array()) {
    core::Json items = core::Json::array();
    for (const core::Json& item : value) {
      core::Json one = TAVORO_TRY(step_value(books, run, item));
      items.push_back(std::move(one));
    }
    return items;
  }
  if (!value.is_object()) return value;
  if (ext::applied_operator(value)) {
    const ext::ExprValue result = TAVORO_TRY(evaluate_expression(books, run, value));
    return json_of_expr_value(result);
  }
  core::Json members = core::Json::object();
  for (const auto& [key, member] : value.items()) {
    core::Json one = TAVORO_TRY(step_value(books, run, member));
    members[key] = std::move(one);
  }
  return members;
}

}  // namespace tavoro::db
