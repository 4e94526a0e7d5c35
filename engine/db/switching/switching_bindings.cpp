// The switch methods: status, the import, whether a document came across, the
// reconciliation of a run and its printed sign-off sheet.
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/text_pdf.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/switching/switching.hpp"

namespace tavoro::db {
namespace {

// Each body here turns the call's JSON arguments into typed values, passes them to the switching
// functions and renders the result as JSON, with TAVORO_TRY ending the call at the first error.
// The bodies hold no state between calls, so what one method knows of an earlier import it reads
// from the books. Only the document lookup queries the tables itself. The table at the end ties
// each method name to its body, and a method missing from it is not offered through these
// bindings.
core::Result<core::Json> switch_status_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json>) {
  const SwitchStatus status = TAVORO_TRY(switch_opening_entries(books));
  return switch_status_json(status);
}

core::Result<core::Json> import_switch_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  // The argument is read in full before import_switch opens its write, so a malformed one ends the
  // call with the books untouched.
  const SwitchImportInput input = TAVORO_TRY(read_switch_import_input(argument_at(args, 0)));
  const SwitchImportResult result = TAVORO_TRY(import_switch(books, input));
  return switch_import_result_json(result);
}

core::Result<core::Json> switch_document_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  // An invoice and a bill are looked up alike by target id; the kind filter keeps records of other
  // kinds from answering. The inner join means a record whose run row is gone counts as not found.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT r.run_id,u.system,u.switch_date FROM switch_records r JOIN switch_runs u ON "
      "u.id=r.run_id WHERE r.target_id=? AND r.kind IN ('invoice','bill') LIMIT 1",
      {id}));
  // A document that did not come across is an ordinary answer, null, and not an error.
  if (!row) return core::Json(nullptr);
  const std::string_view run_id = TAVORO_TRY(row_str(*row, "run_id"));
  TAVORO_TRY(core::check_identifier(run_id));
  const std::string_view system = TAVORO_TRY(row_str(*row, "system"));
  // The parsed system serves only as a check: a word outside the known six is a storage error, and
  // the stored word itself goes into the reply.
  if (!parse_switch_system(system)) return std::unexpected(core::storage_error());
  const std::string_view switch_date = TAVORO_TRY(row_str(*row, "switch_date"));
  const std::string date = TAVORO_TRY(core::parse_iso_date(switch_date));
  core::Json out = core::Json::object();
  out["runId"] = run_id;
  out["switchDate"] = date;
  out["system"] = system;
  return out;
}

core::Result<core::Json> switch_reconciliation_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::optional<std::string> run_id = TAVORO_TRY(read_checked_text_arg(argument_at(args, 0)));
  const SwitchReconciliation report = TAVORO_TRY(switch_reconciliation_report(books, run_id));
  return serialize_switch_reconciliation(report);
}

core::Result<core::Json> switch_reconciliation_pdf_body(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const std::optional<std::string> run_id = TAVORO_TRY(read_checked_text_arg(argument_at(args, 0)));
  // Built by the same call as the switchReconciliation reply, so the sheet and that reply agree
  // while the books stay unchanged.
  const SwitchReconciliation report = TAVORO_TRY(switch_reconciliation_report(books, run_id));
  const std::vector<std::string> lines = switch_sign_off_sheet(report);
  const std::string pdf =
      core::write_text_pdf("Books brought across: check and sign", lines, core::SHEET_LAYOUT);
  core::Json bytes = core::Json::array();
  // Plain char may be signed: without the cast a byte such as 0xE2 could go out as -30 instead of
  // 226.
  for (const char c : pdf) bytes.push_back(static_cast<unsigned char>(c));
  core::Json out = core::Json::object();
  out["bytes"] = std::move(bytes);
  out["mime"] = "application/pdf";
  out["name"] = "books-brought-across-" + report.balances_date + ".pdf";
  return out;
}

}  // namespace

std::span<const BindingTable> switching_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"switchStatus", switch_status_body},
      {"importSwitch", import_switch_body},
      {"switchDocument", switch_document_body},
      {"switchReconciliation", switch_reconciliation_body},
      {"switchReconciliationPdf", switch_reconciliation_pdf_body},
  };
  // The returned span points into this array, so it needs static storage; a plain local would
  // leave the caller with a dangling span.
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
