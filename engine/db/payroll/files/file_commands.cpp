// The file methods of a posted run: the four returns, the bank file of one of
// seven banks and the M-PESA bulk file, each reading only. The release of new
// payment details by a second person is HR's method over this folder's rule.
#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/payroll/files/payroll_files.hpp"

namespace tavoro::db {
namespace {

// Serves the three payroll file methods by reading the first argument into a checked input record,
// calling the matching builder and turning its result into JSON. The record_fields overloads tie
// the JSON names to the struct members, and payroll_file_bindings at the end publishes the bodies
// under their method names. Nothing is kept between calls.
struct StatutoryFileInput {
  std::string run_id{};
  StatutoryFileKind kind = StatutoryFileKind::Paye;
};

struct BankFileInput {
  std::string run_id{};
  PayrollFileBank bank = PayrollFileBank::Generic;
};

struct MpesaFileInput {
  std::string run_id{};
};

// The tag parameter only selects the overload by type. A member left out of the list would keep
// its default and never be read from the argument.
constexpr auto record_fields(core::RecordTag<StatutoryFileInput>) {
  using R = StatutoryFileInput;
  return core::list_fields(
      core::member<&R::run_id, core::as_identifier>("runId"),
      core::member<&R::kind, core::as_word<StatutoryFileKind, kStatutoryFileKindWords>>("kind"));
}

constexpr auto record_fields(core::RecordTag<BankFileInput>) {
  using R = BankFileInput;
  return core::list_fields(
      core::member<&R::run_id, core::as_identifier>("runId"),
      core::member<&R::bank, core::as_word<PayrollFileBank, kPayrollFileBankWords>>("bank"));
}

constexpr auto record_fields(core::RecordTag<MpesaFileInput>) {
  using R = MpesaFileInput;
  return core::list_fields(core::member<&R::run_id, core::as_identifier>("runId"));
}

using Args = std::span<const core::Json>;

// Passes a builder's error on unchanged and serializes only a finished file.
core::Result<core::Json> file_reply(const core::Result<PayrollFile>& file) {
  if (!file) return std::unexpected(file.error());
  return serialize_payroll_file(*file);
}

core::Result<core::Json> statutory_file_body(BooksContext& books, std::string_view, Args args) {
  const auto input =
      TAVORO_TRY(core::read_checked_record<StatutoryFileInput>(argument_at(args, 0)));
  return file_reply(build_statutory_file(books, input.run_id, input.kind));
}

core::Result<core::Json> bank_file_body(BooksContext& books, std::string_view, Args args) {
  const auto input = TAVORO_TRY(core::read_checked_record<BankFileInput>(argument_at(args, 0)));
  // The enum value indexes the word table, so both must keep the same order. The prefix sends
  // payroll_file_layout to the bank layouts.
  const std::string layout =
      "bank-" + std::string(kPayrollFileBankWords[static_cast<std::size_t>(input.bank)]);
  return file_reply(build_payment_file(books, input.run_id, layout, false));
}

core::Result<core::Json> mpesa_file_body(BooksContext& books, std::string_view, Args args) {
  const auto input = TAVORO_TRY(core::read_checked_record<MpesaFileInput>(argument_at(args, 0)));
  // The layout id and the flag must agree: true selects wallet employees, whose rows have the
  // cells this layout names.
  return file_reply(build_payment_file(books, input.run_id, "mpesa", true));
}

}  // namespace

BindingTable payroll_file_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"payrollStatutoryFile", statutory_file_body},
      {"payrollBankFile", bank_file_body},
      {"payrollMpesaFile", mpesa_file_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
