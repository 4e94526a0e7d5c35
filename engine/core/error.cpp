#include "core/error.hpp"

#include <array>
#include <string>

namespace tavoro::core {
namespace {

struct FixedText {
  FixedError kind;
  std::string_view code;
  std::string_view message;
};

// Sentences without a closing full stop (FORBIDDEN, INVALID_DATABASE) are as the
// interface has always shown them.
constexpr std::array kFixedTexts{
    FixedText{FixedError::EtimsStationConflict, "ETIMS_STATION_CONFLICT",
              "Unlink the current station first. A different KRA device can take over once the "
              "documents the previous one started are finished."},
    FixedText{FixedError::EtimsStationClaimRequired, "ETIMS_STATION_CLAIM_REQUIRED",
              "Claim this eTIMS document on the linked station before recording a result."},
    FixedText{FixedError::NotLinked, "NOT_LINKED",
              "Your login isn't linked to an employee record. Ask HR to link it."},
    FixedText{FixedError::LeaverReadOnly, "LEAVER_READ_ONLY",
              "Your employment has ended, so self-service is read-only."},
    FixedText{FixedError::BranchForbidden, "BRANCH_FORBIDDEN",
              "This is outside the branches you work in."},
    FixedText{FixedError::Forbidden, "FORBIDDEN", "This request is not available remotely"},
    FixedText{FixedError::ApprovalForbidden, "APPROVAL_FORBIDDEN", "You cannot approve this step."},
    FixedText{FixedError::Conflict, "CONFLICT",
              "This approval was already decided or the document changed. Refresh and review it "
              "again."},
    FixedText{FixedError::ApprovalRequired, "APPROVAL_REQUIRED",
              "Submit this document for approval first."},
    FixedText{FixedError::ApprovalStale, "APPROVAL_STALE",
              "This document changed after it was submitted, so its approval was withdrawn. Submit "
              "it again."},
    FixedText{FixedError::ApprovalUnregistered, "APPROVAL_UNREGISTERED",
              "This document kind has not registered its approval handler."},
    FixedText{FixedError::StorageError, "STORAGE_ERROR",
              "Your books could not be read or saved. Check your storage and try again."},
    FixedText{FixedError::PayrollConfirmationRequired, "PAYROLL_CONFIRMATION_REQUIRED",
              "Loan deductions exceed the staff loan balance. Confirm to continue."},
    FixedText{FixedError::InvalidDatabase, "INVALID_DATABASE",
              "This file does not hold Tavoro books"},
    FixedText{FixedError::PurchaseConfirmationRequired, "PURCHASE_CONFIRMATION_REQUIRED",
              "Review the purchase differences and give an override note to continue."},
    FixedText{FixedError::StockConfirmationRequired, "STOCK_CONFIRMATION_REQUIRED",
              "This sale oversells stock. Confirm to continue."},
    FixedText{FixedError::TillLocked, "TILL_LOCKED", "Enter your PIN to use the till."},
    FixedText{FixedError::PinWrong, "PIN_WRONG", "That PIN is wrong."},
    FixedText{FixedError::PinLocked, "PIN_LOCKED",
              "Too many wrong PINs. Wait 15 minutes and try again."},
    FixedText{FixedError::ManagerPinRequired, "MANAGER_PIN_REQUIRED",
              "A manager's PIN is needed for this."},
    FixedText{FixedError::Constraint, "CONSTRAINT",
              "This change conflicts with the books. Check the affected record and try again."},
    FixedText{FixedError::RecordKept, "RECORD_KEPT",
              "This change conflicts with the books. Check the affected record and try again."},
    FixedText{FixedError::SyncOutdated, "SYNC_OUTDATED",
              "Another device has a newer Tavoro. Update this app to keep sharing."},
    FixedText{FixedError::SyncInvalid, "SYNC_INVALID",
              "A change from another device couldn't be read. Sharing stopped so nothing is lost."},
};

EngineError make(std::string_view code, std::string_view message) {
  return EngineError{std::string(code), std::string(message)};
}

constexpr int kSqliteConstraint = 19;
constexpr int kSqliteConstraintTrigger = 1811;

}  // namespace

EngineError fixed_error(FixedError kind) {
  for (const auto& entry : kFixedTexts) {
    if (entry.kind == kind) return make(entry.code, entry.message);
  }
  // Every enumerator has a row; reaching here means the table lost one.
  return make("INTERNAL",
              "Your books could not be read or saved. Check your storage and try again.");
}

EngineError invalid_input(std::string_view message) {
  return make("INVALID_INPUT", message);
}
EngineError not_found(std::string_view message) {
  return make("NOT_FOUND", message);
}
EngineError hr_forbidden(std::string_view message) {
  return make("HR_FORBIDDEN", message);
}
EngineError note_required(std::string_view message) {
  return make("NOTE_REQUIRED", message);
}

EngineError coded_error(std::string_view code, std::string_view message) {
  return make(code, message);
}

EngineError module_off(std::string_view module_label) {
  return make("MODULE_OFF",
              "Switch on " + std::string(module_label) + " in Settings to make changes");
}

EngineError module_dependency(std::string_view module_label, std::string_view requiring_label) {
  return make("MODULE_DEPENDENCY", "Switch off " + std::string(requiring_label) +
                                       " before switching off " + std::string(module_label));
}

EngineError invalid_payroll_input(std::string_view message) {
  return make("INVALID_PAYROLL_INPUT", message);
}

EngineError payroll_core_error(const CoreError& cause) {
  return make("INVALID_AMOUNT", cause.message);
}

EngineError invalid_amount(std::string_view message) {
  return make("INVALID_AMOUNT", message);
}
EngineError unsafe_amount() {
  return invalid_amount(kUnsafeAmount);
}

EngineError ledger_rule(std::string_view rule_code, std::string_view message) {
  return make(rule_code, message);
}

Status check_text_length(std::size_t length_bytes, std::size_t limit_bytes) {
  if (length_bytes <= limit_bytes) return {};
  return std::unexpected(invalid_input(kTextTooLong));
}

EngineError sqlite_error(int extended_result_code) {
  if (extended_result_code == kSqliteConstraintTrigger) return fixed_error(FixedError::RecordKept);
  if ((extended_result_code & 0xff) == kSqliteConstraint)
    return fixed_error(FixedError::Constraint);
  return fixed_error(FixedError::StorageError);
}

}  // namespace tavoro::core
