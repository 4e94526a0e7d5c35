/*
 * Checks that the caller may see payroll and that the module is on, then hands the request to one
 * of three file methods chosen by `file`. The chosen method's reply or error goes back unchanged.
 */
#include "db/ai/payroll_file_step.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/change_receipt.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {
namespace {

// Each name is also passed on as the `kind` of payrollStatutoryFile, so an entry must be a kind
// that method knows.
constexpr std::array<std::string_view, 4> kStatutoryFiles{"paye", "nssf", "shif", "ahl"};

}  // namespace

core::Result<core::Json> ai_payroll_file(BooksContext& books, const PlannerCalls& calls,
                                         std::span<const core::Json> args) {
  const core::Json& asked = argument_at(args, 0);
  // Permission and module come first, so a caller without them is refused before any argument is
  // looked at.
  TAVORO_TRY(ai_require_permission(books, "payroll.view"));
  TAVORO_TRY(calls.require_module(books, "payroll"));
  const std::string file = TAVORO_TRY(required_text_field(asked, "file"));
  // Members are carried over as given; the file method checks them.
  const core::Json run_id = core::json_member_or_null(asked, "runId");
  if (std::ranges::find(kStatutoryFiles, file) != kStatutoryFiles.end()) {
    // For example, file "nssf" with runId "r1" is sent as {"runId":"r1","kind":"nssf"}.
    const std::vector<core::Json> statutory{core::Json{{"runId", run_id}, {"kind", file}}};
    return calls.call(books, "payrollStatutoryFile", statutory);
  }
  if (file == "bank") {
    const std::vector<core::Json> bank{
        core::Json{{"runId", run_id}, {"bank", core::json_member_or_null(asked, "bank")}}};
    return calls.call(books, "payrollBankFile", bank);
  }
  if (file == "mpesa") {
    const std::vector<core::Json> mpesa{core::Json{{"runId", run_id}}};
    return calls.call(books, "payrollMpesaFile", mpesa);
  }
  return std::unexpected(core::invalid_input("Choose paye, nssf, shif, ahl, bank or mpesa."));
}

}  // namespace tavoro::db
