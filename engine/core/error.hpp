// Engine errors: every engine operation returns its result or one EngineError, a
// code the interface branches on and one sentence it shows. Errors are values;
// nothing here throws.
//
// Each code has exactly one constructor below, named after the code; a kind with
// a fixed sentence takes no argument, a kind whose sentence the raiser chooses
// takes that sentence. Nothing outside this file builds an error from a code
// text, so a code is spelled once and its sentence cannot drift between files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tavoro::core {

struct EngineError {
  std::string code;
  std::string message;

  bool operator==(const EngineError&) const = default;
};

template <class T>
using Result = std::expected<T, EngineError>;
using Status = std::expected<void, EngineError>;

// Sentences other parts of the engine share or compare against.
inline constexpr std::string_view kTextTooLong = "This text is too long. Shorten it and try again.";
inline constexpr std::string_view kInputTooLarge =
    "This input is too large. Split it into smaller parts.";
// The one sentence for an argument object that cannot be read as its record.
inline constexpr std::string_view kCheckFields =
    "Check the fields, kind and valid dates. Amounts must be whole minor units greater than zero "
    "where required.";
inline constexpr std::string_view kUnsafeAmount = "Amount must be a safe integer of minor units";
// A request whose envelope (method name, argument count or shape) is not one.
inline constexpr std::string_view kInvalidRequest = "Invalid database request";
// A well-formed request that no command serves.
inline constexpr std::string_view kUnknownRequest = "Unknown database request";
// A sync claim label that is not one this book can hold.
inline constexpr std::string_view kInvalidSyncClaim = "Invalid sync claim";

// ---- kinds with a fixed sentence ----------------------------------------------

EngineError etims_station_conflict();          // ETIMS_STATION_CONFLICT
EngineError etims_station_claim_required();    // ETIMS_STATION_CLAIM_REQUIRED
EngineError not_linked();                      // NOT_LINKED
EngineError leaver_read_only();                // LEAVER_READ_ONLY
EngineError branch_forbidden();                // BRANCH_FORBIDDEN
EngineError forbidden();                       // FORBIDDEN
EngineError approval_forbidden();              // APPROVAL_FORBIDDEN
EngineError approval_conflict();               // CONFLICT
EngineError approval_required();               // APPROVAL_REQUIRED
EngineError approval_stale();                  // APPROVAL_STALE
EngineError approval_unregistered();           // APPROVAL_UNREGISTERED
EngineError storage_error();                   // STORAGE_ERROR
EngineError payroll_confirmation_required();   // PAYROLL_CONFIRMATION_REQUIRED
EngineError invalid_database();                // INVALID_DATABASE
EngineError purchase_confirmation_required();  // PURCHASE_CONFIRMATION_REQUIRED
EngineError stock_confirmation_required();     // STOCK_CONFIRMATION_REQUIRED
EngineError till_locked();                     // TILL_LOCKED
EngineError pin_wrong();                       // PIN_WRONG
EngineError pin_locked();                      // PIN_LOCKED
EngineError manager_pin_required();            // MANAGER_PIN_REQUIRED
EngineError constraint_failed();               // CONSTRAINT
EngineError record_kept();                     // RECORD_KEPT
EngineError sync_outdated();                   // SYNC_OUTDATED
EngineError sync_invalid();                    // SYNC_INVALID
EngineError invalid_backup();                  // INVALID_BACKUP
EngineError wrong_secret();                    // WRONG_SECRET
EngineError unindexed_filter();                // UNINDEXED_FILTER
EngineError system_field_write();              // SYSTEM_FIELD_WRITE

// ---- kinds with fixed wording around labels -------------------------------------

EngineError module_off(std::string_view module_label);  // MODULE_OFF
EngineError module_dependency(std::string_view module_label,
                              std::string_view requiring_label);  // MODULE_DEPENDENCY
EngineError export_limit(std::int64_t daily_cap);                 // EXPORT_LIMIT

// ---- kinds whose sentence the raiser supplies ----------------------------------

EngineError invalid_input(std::string_view message);          // INVALID_INPUT
EngineError not_found(std::string_view message);              // NOT_FOUND
EngineError hr_forbidden(std::string_view message);           // HR_FORBIDDEN
EngineError note_required(std::string_view message);          // NOTE_REQUIRED
EngineError invalid_amount(std::string_view message);         // INVALID_AMOUNT
EngineError invalid_payroll_input(std::string_view message);  // INVALID_PAYROLL_INPUT
EngineError invalid_date(std::string_view message);           // INVALID_DATE
EngineError no_permission(std::string_view message);          // NO_PERMISSION
EngineError too_large(std::string_view message);              // TOO_LARGE
EngineError missing_value(std::string_view message);          // MISSING_VALUE
EngineError out_of_coverage(std::string_view message);        // OUT_OF_COVERAGE
EngineError out_of_surface(std::string_view message);         // OUT_OF_SURFACE
EngineError ai_ceiling(std::string_view message);             // AI_CEILING
EngineError verify_failed(std::string_view message);          // VERIFY_FAILED
EngineError already_applied(std::string_view message);        // ALREADY_APPLIED
EngineError change_conflict(std::string_view message);        // CONFLICT
EngineError principal_ceiling(std::string_view message);      // PRINCIPAL_CEILING
EngineError source_ref_reserved(std::string_view message);    // SOURCE_REF_RESERVED
EngineError keychain_unavailable(std::string_view message);   // KEYCHAIN_UNAVAILABLE

// The ledger rules of a journal entry, each its own code.
EngineError period_locked(std::string_view message);     // PERIOD_LOCKED
EngineError too_few_lines(std::string_view message);     // TOO_FEW_LINES
EngineError unknown_account(std::string_view message);   // UNKNOWN_ACCOUNT
EngineError archived_account(std::string_view message);  // ARCHIVED_ACCOUNT
EngineError unbalanced(std::string_view message);        // UNBALANCED

// INTERNAL: a broken invariant of the engine itself (an enumerator no table
// knows, a value its own producer should have refused). Never the answer to bad
// input, which always gets its own code; `what` names the broken invariant.
EngineError internal_error(std::string_view what);

// ---- fixed wordings of the kinds above -------------------------------------------

// INVALID_INPUT kCheckFields: an argument that cannot be read as its record.
EngineError fields_error();
// INVALID_INPUT kInvalidRequest.
EngineError invalid_request();
// INVALID_INPUT kInvalidSyncClaim.
EngineError invalid_sync_claim();
// MODULE_OFF for the assistant, switched off for the book by its meta key.
EngineError assistant_switched_off();
// INVALID_AMOUNT kUnsafeAmount.
EngineError unsafe_amount();
// The payroll kind's core form: a core failure raised during a payroll
// calculation always reports INVALID_AMOUNT with the cause's sentence.
EngineError payroll_core_error(const EngineError& cause);

inline const std::string& error_code(const EngineError& e) {
  return e.code;
}
inline const std::string& error_message(const EngineError& e) {
  return e.message;
}

// INVALID_INPUT kTextTooLong when the byte length exceeds the limit.
Status check_text_length(std::size_t length_bytes, std::size_t limit_bytes);

// Primary and extended SQLite result codes, mapped onto the three storage codes.
// Kept as plain integers so this layer needs no SQLite header.
EngineError sqlite_error(int extended_result_code);

}  // namespace tavoro::core
