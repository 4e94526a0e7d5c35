// Reading a package for installing or upgrading: its text read with the
// engine's reader, who signed it, its tests, and its manifest judged as an
// inspection judges it; the first error refuses the package. A member named
// twice is refused here, since the value the checks see keeps only one of them.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/json_text.hpp"
#include "db/base/modules.hpp"
#include "db/base/store.hpp"
#include "db/ext/ext.hpp"
#include "ext/catalogue/builtin_catalogue.hpp"
#include "ext/manifest_hash.hpp"
#include "ext/validate/validate.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMaxPackageBytes = 1'048'576;

// Whether an object below the value, or the value itself, names a member twice.
bool repeats_a_member(const core::Json& value) {
  if (value.is_array()) return std::ranges::any_of(value, repeats_a_member);
  if (!value.is_object()) return false;
  std::vector<std::string_view> names;
  names.reserve(value.size());
  for (const auto& [name, member] : value.get_ref<const core::Json::object_t&>()) {
    if (repeats_a_member(member)) return true;
    names.push_back(name);
  }
  std::ranges::sort(names);
  return std::ranges::adjacent_find(names) != names.end();
}

core::EngineError package_unreadable() {
  return ext_refusal("This package could not be read.");
}

}  // namespace

core::Result<core::Json> read_package_value(std::string_view text) {
  if (text.size() > kMaxPackageBytes)
    return std::unexpected(ext_refusal("This package is too large."));
  auto document = core::read_document(text);
  if (!document) return std::unexpected(package_unreadable());
  if (!document->is_object()) return core::as_value_tree(*document);
  // A provenance naming a member twice is one the signature check cannot read,
  // like any other unreadable provenance; a repeat anywhere else leaves the
  // package unreadable.
  core::Json::object_t kept;
  bool provenance_unreadable = false;
  for (auto& [name, member] : document->get_ref<core::Json::object_t&>()) {
    if (name == "provenance") {
      provenance_unreadable =
          provenance_unreadable ||
          std::ranges::any_of(kept, [](const auto& m) { return m.first == "provenance"; }) ||
          repeats_a_member(member);
    } else if (repeats_a_member(member) ||
               std::ranges::any_of(kept, [&name](const auto& m) { return m.first == name; })) {
      return std::unexpected(package_unreadable());
    }
    kept.emplace_back(name, std::move(member));
  }
  core::Json package = core::as_value_tree(core::Json(std::move(kept)));
  if (provenance_unreadable) package["provenance"] = nullptr;
  return package;
}

core::Result<ext::Capabilities> load_ext_catalogue() {
  std::vector<ext::BlockInfo> modules;
  for (const ModuleDef& module : module_table())
    modules.push_back({.id = std::string(module.id), .name = std::string(module.label)});
  return ext::load_catalogue(modules);
}

core::Result<ManifestJudgement> judge_package_manifest(const core::Json& package,
                                                       const ext::Capabilities& catalogue,
                                                       bool signed_by_maker) {
  ManifestJudgement judgement;
  const auto manifest = package.find("manifest");
  judgement.manifest_text =
      TAVORO_TRY(compact_json_text(manifest == package.end() ? core::Json() : *manifest));
  const auto tests = package.find("tests");
  auto read_tests = ext::read_package_tests(tests == package.end() ? core::Json::array() : *tests);
  if (read_tests) {
    judgement.tests = std::move(*read_tests);
  } else {
    judgement.tests_unreadable = true;
  }
  ext::ValidationResult result = ext::validate_manifest(
      {.text = judgement.manifest_text, .tests = judgement.tests}, catalogue,
      {.stage_cap = ext::kMaxFindingsPerStage, .allow_reserved_names = signed_by_maker});
  judgement.findings = std::move(result.findings);
  judgement.manifest = std::move(result.manifest);
  return judgement;
}

core::EngineError finding_error(const ext::Finding& finding) {
  return {std::string(finding.code()), finding.message};
}

core::Result<CheckedPackage> read_package(BooksContext& books, std::string_view text,
                                          BooksTodayRead books_today) {
  const core::Json package = TAVORO_TRY(read_package_value(text));
  const auto manifest = package.is_object() ? package.find("manifest") : package.end();
  if (manifest == package.end() || !manifest->is_object())
    return std::unexpected(ext_refusal("This package is not a Tavoro block package."));
  const auto tests = package.find("tests");
  if (tests != package.end() && !ext::read_package_tests(*tests))
    return std::unexpected(ext_refusal("This package's tests could not be read."));
  const PackageSigner signer = TAVORO_TRY(verify_package_signature(books, package, books_today));
  const ext::Capabilities catalogue = TAVORO_TRY(load_ext_catalogue());
  ManifestJudgement judgement =
      TAVORO_TRY(judge_package_manifest(package, catalogue, signer == PackageSigner::Maker));
  if (const ext::Finding* error = ext::first_error(judgement.findings))
    return std::unexpected(finding_error(*error));
  if (!judgement.manifest) return std::unexpected(package_unreadable());
  return CheckedPackage{.manifest = std::move(*judgement.manifest),
                        .tests = std::move(judgement.tests),
                        .signer = signer,
                        .catalogue = catalogue};
}

}  // namespace tavoro::db

namespace tavoro::db {

std::optional<std::string> synced_manifest_refusal(std::string_view ext_id,
                                                   std::string_view version,
                                                   std::string_view manifest_json,
                                                   std::string_view sha256) {
  constexpr std::string_view kInvalid = "manifest does not validate on this device";
  const auto manifest = ext::read_manifest_text(manifest_json);
  const auto catalogue = load_ext_catalogue();
  if (!manifest || !catalogue) return std::string(kInvalid);
  if (manifest->id != ext_id || manifest->version != version)
    return std::string("manifest names another version");
  const auto hash = ext::manifest_sha256(*manifest);
  if (!hash || *hash != sha256) return std::string("manifest does not match its hash");
  // The signature was checked where it was installed; a maker's block may use
  // the maker's reserved names, so they are not held against it here.
  const ext::ValidationResult result = ext::validate_manifest(
      {.text = manifest_json, .tests = std::nullopt}, *catalogue,
      {.stage_cap = ext::kMaxFindingsPerStage, .allow_reserved_names = true});
  if (ext::first_error(result.findings) != nullptr) return std::string(kInvalid);
  return std::nullopt;
}

}  // namespace tavoro::db
