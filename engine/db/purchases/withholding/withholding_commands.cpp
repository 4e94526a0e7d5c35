// The withholding methods: the code table, the book's settings, a bill's
// elections and the preview of a settlement.
#include <nlohmann/json.hpp>

#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"
#include "db/purchases/withholding/withholding_records.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kChooseIncomeWhtCode = "Choose an income withholding code";

// Needs neither the book nor any argument, as the codes come from the country pack. They go out in
// the table's own order.
core::Result<core::Json> withholding_codes_command(BooksContext&, std::string_view,
                                                   std::span<const core::Json>) {
  core::Json codes = core::Json::array();
  for (const pack_ke::WhtCode& code : pack_ke::ke_withholding_codes()) {
    codes.push_back(pack_ke::serialize_wht_code(code));
  }
  return codes;
}

core::Result<core::Json> withholding_settings_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json>) {
  const WithholdingSettings settings = TAVORO_TRY(load_withholding_settings(books));
  return serialize_withholding_settings(settings);
}

// Reads the argument, checks its codes against the table and then saves in one write. Success
// answers null, not the saved settings.
core::Result<core::Json> save_withholding_settings_command(BooksContext& books, std::string_view,
                                                           std::span<const core::Json> args) {
  const WithholdingSettings settings =
      TAVORO_TRY(read_withholding_settings_argument(argument_at(args, 0)));
  // All the codes are checked before the write begins, so a single bad one refuses the whole save
  // and leaves the stored settings as they were. An empty list has nothing to check and passes.
  for (const std::string& id : settings.income_codes) {
    const std::optional<pack_ke::WhtCode> code = pack_ke::find_withholding_code(id);
    // A code that exists but is of another kind is refused with the same message as an unknown
    // one.
    if (!code || code->kind != pack_ke::WhtKind::Income) {
      return std::unexpected(core::invalid_input(kChooseIncomeWhtCode));
    }
  }
  // The save must use inner, the context the transaction hands over, and not the outer books.
  TAVORO_TRY(write_transaction(
      books, [&](BooksContext& inner) { return save_withholding_settings(inner, settings); }));
  return core::Json(nullptr);
}

core::Result<core::Json> bill_withholding_command(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const std::string bill_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const BillWithholding withholding = TAVORO_TRY(load_bill_withholding(books, bill_id));
  return serialize_bill_withholding(withholding);
}

// Unlike the settings save, this opens no transaction here and passes the book straight to
// save_bill_withholding. The reply is built from what that call returns, not from the input, so
// the caller sees the elections as they were stored.
core::Result<core::Json> set_bill_withholding_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const BillWithholding input = TAVORO_TRY(read_bill_withholding_argument(argument_at(args, 0)));
  const BillWithholding stored = TAVORO_TRY(save_bill_withholding(books, input));
  return serialize_bill_withholding(stored);
}

// Takes the list of bill allocations that a settlement would make and answers the withholding
// computed for them. The handler opens no write of its own.
core::Result<core::Json> preview_bill_withholding_command(BooksContext& books, std::string_view,
                                                          std::span<const core::Json> args) {
  const std::vector<BillAllocation> settlements =
      TAVORO_TRY(read_bill_allocations_argument(argument_at(args, 0)));
  const WithholdingPreview preview = TAVORO_TRY(compute_bill_withholding(books, settlements));
  return serialize_withholding_preview(preview);
}

core::Result<core::Json> preview_draft_bill_withholding_command(BooksContext& books,
                                                                std::string_view,
                                                                std::span<const core::Json> args) {
  // Not const, because the draft is moved into the preview call below. It must not be read after
  // that.
  DraftBillWithholding draft =
      TAVORO_TRY(read_draft_bill_withholding_argument(argument_at(args, 0)));
  const WithholdingPreview preview =
      TAVORO_TRY(preview_draft_bill_withholding(books, std::move(draft)));
  // Uses the same serializer as the preview for saved bills, so a caller can handle both replies
  // alike.
  return serialize_withholding_preview(preview);
}

}  // namespace

// Ties the method names callers use to the handlers above. A new handler cannot be reached through
// this table until it has an entry here, and renaming an entry changes the name callers must send.
BindingTable withholding_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"withholdingCodes", withholding_codes_command},
      {"withholdingSettings", withholding_settings_command},
      {"saveWithholdingSettings", save_withholding_settings_command},
      {"billWithholding", bill_withholding_command},
      {"setBillWithholding", set_bill_withholding_command},
      {"previewBillWithholding", preview_bill_withholding_command},
      {"previewDraftBillWithholding", preview_draft_bill_withholding_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
