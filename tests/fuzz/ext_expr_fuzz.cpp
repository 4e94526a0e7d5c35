// libFuzzer target over the expression language: the input is JSON text, read
// as a block manifest's expression would be, type-checked against a small
// manifest and the built-in catalogue, then compiled and evaluated against a
// record of a few values. Every input must end in a value or an
// error: never a crash, a hang or unbounded memory, however deep or wide.
// Run by hand: build/fuzz/tests/fuzz/tavoro_ext_expr_fuzz -timeout=10 <work folder>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/strict_json.hpp"
#include "ext/catalogue/builtin_catalogue.hpp"
#include "ext/expr/expr_check.hpp"
#include "ext/expr/expr_decimal.hpp"
#include "ext/expr/expr_eval.hpp"

namespace tavoro::fuzz {
namespace {

using ext::ExprValue;

class FuzzRecord : public ext::ExprEnvironment {
 public:
  core::Result<ExprValue> reference(const ext::ExprReference& reference) const override {
    const std::string& last = reference.parts.back();
    if (last == "total") return ExprValue::of_number(core::ExactDecimal{123'456, 2});
    if (last == "rate") return ExprValue::of_number(core::ExactDecimal{16, 2});
    if (last == "due") return ExprValue::of_date("2026-12-25");
    if (last == "status") return ExprValue::of_text("open");
    if (last == "big") {
      return ExprValue::of_number(core::ExactDecimal{*core::power_of_ten(37), 0});
    }
    return ExprValue::null();
  }
  core::Result<ExprValue> lookup(std::string_view, std::string_view field) const override {
    if (field.empty()) return std::unexpected(core::storage_error());
    return ExprValue::of_number(core::ExactDecimal{-5, 3});
  }
  std::string today() const override { return "2027-01-01"; }
};

// The fixtures are the target's own: one that no longer reads is a fault of
// the target, told at once rather than fuzzed past.
template <class Read>
auto read_or_stop(Read read) {
  if (!read) std::abort();
  return *std::move(read);
}

const ext::Manifest& fuzz_manifest() {
  static const ext::Manifest manifest = read_or_stop(ext::read_manifest_text(R"({
    "manifest": 1, "id": "x.fleet", "version": "1.0.0", "catalogue": 44, "name": "Fleet",
    "summary": "Vehicles and their trips.", "place": "Stock", "scopes": ["budgets.remaining@1"],
    "records": [{"type": "x.fleet.trip", "label": {"one": "Trip", "many": "Trips"},
      "permissions": {"view": "x.fleet.view", "edit": "x.fleet.edit"}, "display": "number",
      "fields": [{"key": "total", "type": "money", "class": "general"},
                 {"key": "status", "type": "text", "class": "general"},
                 {"key": "driver", "type": "text", "class": "identity"},
                 {"key": "customer", "type": "link", "to": "contacts.customer", "class": "general"},
                 {"key": "due", "type": "date", "class": "general"}]}],
    "slots": [{"id": "approver", "kind": "ref<person>"}],
    "params": [{"id": "rate", "type": "percent", "default": "16"}]})"));
  return manifest;
}

const ext::Capabilities& fuzz_catalogue() {
  static const ext::Capabilities catalogue = read_or_stop(ext::load_catalogue({}));
  return catalogue;
}

void type_check(const core::Json& value) {
  std::vector<ext::Finding> findings;
  ext::ExprContext context{
      fuzz_manifest(), fuzz_catalogue(), findings, &fuzz_manifest().records[0], {}, 0};
  context.steps["inv"] = ext::StepOutput{&fuzz_catalogue().ops[12], std::nullopt};
  const ext::TypedExpr typed = ext::type_expression(context, value, "/when");
  ext::check_rounded(findings, typed, "/when");
  ext::order_findings(findings);
}

}  // namespace
}  // namespace tavoro::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavoro;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = core::parse_json_refusing_duplicates(text);
  if (!value) return 0;
  fuzz::type_check(*value);
  const auto compiled = ext::CompiledExpression::compile(*value);
  if (!compiled) return 0;
  const fuzz::FuzzRecord record;
  const auto result = compiled->evaluate(record);
  if (result && result->kind == ext::ExprValueKind::Number) {
    (void)ext::minor_units_of_value(*result);
    (void)ext::decimal_text(result->number);
  }
  return 0;
}
