// What the owner sees of a package file before adding it: who signed it, what
// is wrong with it, how much it changes the version already here, about how
// often its automatic tasks would run, and the sheet describing it in plain
// words. It writes nothing; a fault of the package itself is reported in
// `refusal`, and only a failure of the book or the engine fails the call.
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/ext/ext.hpp"
#include "ext/package/manifest_diff.hpp"
#include "ext/preview/add_sheet.hpp"

namespace tavoro::db {
namespace {

constexpr std::uint32_t kRunsPerDayCap = 2000;
constexpr int kRunWindowDays = 30;

core::Json empty_inspection() {
  core::Json reply = core::Json::object();
  for (const char* key : {"id", "version", "name", "signedBy", "refusal"}) reply[key] = nullptr;
  reply["findings"] = core::Json::array();
  reply["installedVersion"] = nullptr;
  reply["change"] = nullptr;
  reply["preview"] = nullptr;
  reply["expectedRunsPerDay"] = 0;
  reply["runsPerDayCap"] = kRunsPerDayCap;
  return reply;
}

// A guess at the runs a day from the book's own last month: the records made,
// or moved to the watched state, that the new version's tasks would have run on.
core::Result<std::uint32_t> expected_runs_per_day(BooksContext& books,
                                                  const ext::Manifest& manifest,
                                                  const ExtBookCalls& calls) {
  const std::string today = TAVORO_TRY(calls.books_today(books));
  const std::string since = TAVORO_TRY(core::add_days(today, -kRunWindowDays));
  std::int64_t runs = 0;
  for (const ext::Workflow& workflow : manifest.workflows) {
    const ext::Trigger& trigger = workflow.trigger;
    if (!trigger.record) continue;
    if (trigger.transitioned) {
      const std::int64_t transitions =
          TAVORO_TRY(query_count(books.connection,
                                 "SELECT COUNT(*) FROM xr_transitions t JOIN xr_records r ON "
                                 "r.id=t.record_id WHERE r.type=? AND t.to_state=? AND "
                                 "r.created_at>=?",
                                 {*trigger.record, *trigger.transitioned, since}));
      runs += transitions;
    } else if (trigger.created == true) {
      const std::int64_t created = TAVORO_TRY(query_count(
          books.connection, "SELECT COUNT(*) FROM xr_records WHERE type=? AND created_at>=?",
          {*trigger.record, since}));
      runs += created;
    }
  }
  const std::int64_t per_day = runs / kRunWindowDays;
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(per_day, std::numeric_limits<std::uint32_t>::max()));
}

core::Status add_update_details(BooksContext& books, const ext::Manifest& manifest,
                                const ExtBookCalls& calls, core::Json& reply) {
  const std::optional<InstalledExtension> installed =
      TAVORO_TRY(load_ext_install(books, manifest.id));
  if (!installed || installed->uninstalled) return {};
  reply["installedVersion"] = installed->version;
  reply["change"] =
      ext::change_class_word(ext::diff_manifests(installed->manifest, manifest).change_class);
  reply["expectedRunsPerDay"] = TAVORO_TRY(expected_runs_per_day(books, manifest, calls));
  return {};
}

}  // namespace

core::Result<core::Json> inspect_package(BooksContext& books, std::string_view text,
                                         const ExtBookCalls& calls) {
  core::Json reply = empty_inspection();
  const auto package = read_package_value(text);
  if (!package) {
    reply["refusal"] = ext_refusal_code(ExtRefusalCode::PackageInvalid);
    return reply;
  }
  const auto signer = verify_package_signature(books, *package, calls.books_today);
  if (signer) {
    reply["signedBy"] = package_signer_name(*signer);
  } else {
    reply["refusal"] = core::error_code(signer.error());
  }
  const ext::Capabilities catalogue = TAVORO_TRY(load_ext_catalogue());
  const bool by_maker = signer && *signer == PackageSigner::Maker;
  const ManifestJudgement judgement =
      TAVORO_TRY(judge_package_manifest(*package, catalogue, by_maker));
  for (const ext::Finding& finding : judgement.findings)
    reply["findings"].push_back(ext::ext_finding_to_value(ext::to_ext_finding(finding)));
  if (const ext::Finding* error = ext::first_error(judgement.findings))
    reply["refusal"] = error->code();
  if (!judgement.manifest) return reply;
  const ext::Manifest& manifest = *judgement.manifest;
  reply["id"] = manifest.id;
  reply["version"] = manifest.version;
  reply["name"] = manifest.name;
  reply["preview"] = ext::add_sheet(manifest, catalogue);
  TAVORO_TRY(add_update_details(books, manifest, calls, reply));
  return reply;
}

}  // namespace tavoro::db

namespace tavoro::db {

core::Result<core::Json> ext_inspect(BooksContext& books, std::span<const core::Json> args,
                                     const ExtBookCalls& calls) {
  const std::string text = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  return inspect_package(books, text, calls);
}

}  // namespace tavoro::db
