// Engine errors: every engine operation returns its result or one EngineError, a
// code the interface branches on and one sentence it shows. Errors are values;
// nothing here throws.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace tavoro::core {

struct EngineError {
  std::string code;
  std::string message;

  bool operator==(const EngineError&) const = default;
};

// The engine's names for the same value: a DbError reaches the interface, a
// CoreError comes from the pure value and ledger-rule functions.
using DbError = EngineError;
using CoreError = EngineError;

template <class T>
using Result = std::expected<T, EngineError>;
using Status = std::expected<void, EngineError>;

// Kinds whose code and sentence are fixed.
enum class FixedError {
  EtimsStationConflict,
  EtimsStationClaimRequired,
  NotLinked,
  LeaverReadOnly,
  BranchForbidden,
  Forbidden,
  ApprovalForbidden,
  Conflict,
  ApprovalRequired,
  ApprovalStale,
  ApprovalUnregistered,
  StorageError,
  PayrollConfirmationRequired,
  InvalidDatabase,
  PurchaseConfirmationRequired,
  StockConfirmationRequired,
  TillLocked,
  PinWrong,
  PinLocked,
  ManagerPinRequired,
  Constraint,
  RecordKept,
  SyncOutdated,
  SyncInvalid,
};

EngineError fixed_error(FixedError kind);

// Kinds whose code is fixed and whose sentence the raiser supplies.
EngineError invalid_input(std::string_view message);
EngineError not_found(std::string_view message);
EngineError hr_forbidden(std::string_view message);
EngineError note_required(std::string_view message);

// The coded kind: the raiser chooses both code and sentence.
EngineError coded_error(std::string_view code, std::string_view message);

EngineError module_off(std::string_view module_label);
EngineError module_dependency(std::string_view module_label, std::string_view requiring_label);

// The payroll kind: an invalid payroll input sentence, or a core failure raised
// during a payroll calculation, which always reports INVALID_AMOUNT.
EngineError invalid_payroll_input(std::string_view message);
EngineError payroll_core_error(const CoreError& cause);

// Core forms with fixed wording.
EngineError invalid_amount(std::string_view message);
EngineError unsafe_amount();
EngineError ledger_rule(std::string_view rule_code, std::string_view message);

inline const std::string& error_code(const EngineError& e) {
  return e.code;
}
inline const std::string& error_message(const EngineError& e) {
  return e.message;
}

Status check_text_length(std::size_t length_bytes, std::size_t limit_bytes);

// Sentences that several domains answer with.
inline constexpr std::string_view kTextTooLong = "This text is too long. Shorten it and try again.";
inline constexpr std::string_view kInputTooLarge =
    "This input is too large. Split it into smaller parts.";
// The one sentence for an argument object that cannot be read as its record.
inline constexpr std::string_view kCheckFields =
    "Check the fields, kind and valid dates. Amounts must be whole minor units greater than zero "
    "where required.";
inline constexpr std::string_view kUnsafeAmount = "Amount must be a safe integer of minor units";

// Primary and extended SQLite result codes, mapped onto the three storage codes.
// Kept as plain integers so this layer needs no SQLite header.
EngineError sqlite_error(int extended_result_code);

}  // namespace tavoro::core
