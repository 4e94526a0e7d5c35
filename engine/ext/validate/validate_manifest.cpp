/*
 * Takes manifest text through narrowing gates: it must read as JSON, match the committed schema
 * and convert to a typed manifest before the checking stages run. A failure at a gate returns at
 * once without a manifest, because the next step relies on what that gate established. Past the
 * gates, the stages share one context and a manifest is returned even when they found problems.
 */
#include "ext/validate/validate.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "ext/schema/committed_schema.hpp"
#include "ext/validate/flow/flow_checks.hpp"
#include "ext/validate/json_schema_check.hpp"
#include "ext/validate/manifest_reading.hpp"
#include "ext/validate/names/names.hpp"
#include "ext/validate/refs/block_checks.hpp"
#include "ext/validate/validation_context.hpp"

namespace tavoro::ext {
namespace {

ValidationResult validation_refused_with(Finding finding) {
  ValidationResult result;
  result.findings.push_back(std::move(finding));
  return result;
}

// Every stage runs whatever the earlier ones found, so an author sees all
// that is wrong at once.
void run_checking_stages(ValidationContext& context) {
  check_manifest_keys(context);
  check_block_references(context);
  check_block_screens(context);
  check_block_records(context);
  check_flow(context);
  check_golden_tests(context);
}

}  // namespace

ValidationResult validate_manifest(const ValidationInput& input, const Capabilities& catalogue,
                                   const ValidateOptions& options) {
  auto value = read_manifest_json(input.text);
  if (!value) return validation_refused_with(std::move(value).error());

  ValidationResult result;
  check_json_schema(*committed_manifest_schema(), *value, "", result.findings);
  // Any schema finding ends the validation here, after ordering and capping. The later stages
  // therefore work on values whose shape the schema has accepted.
  if (!result.findings.empty()) {
    order_findings(result.findings, options.stage_cap);
    return result;
  }

  auto manifest = read_manifest_value(*value);
  if (!manifest) {
    return validation_refused_with(
        new_finding(FindingCode::TypeMismatch, "", describe(manifest.error())));
  }

  ValidationContext context{.findings = {},
                            .manifest = *manifest,
                            .value = *value,
                            .catalogue = catalogue,
                            .options = options,
                            .tests = input.tests,
                            .trigger_targets = trigger_target_types(catalogue),
                            .text_bytes = input.text.size()};
  run_checking_stages(context);
  order_findings(context.findings, options.stage_cap);
  result.findings = std::move(context.findings);
  // Moved out last, after the stages that read the manifest through the context have finished.
  result.manifest = std::move(*manifest);
  return result;
}

}  // namespace tavoro::ext
