/*
 * Builds the engine's errors, pairing a fixed code with a sentence for the user. The functions
 * return the error as a value and leave it to the caller to pass on; they all end in make, some by
 * way of another builder. Many hold their whole sentence, a few fit a name or number into it, and
 * the rest take it from the caller. Two do more: check_text_length yields a Status, and
 * sqlite_error picks an error from a database result code.
 */
#include "core/error.hpp"

#include <string>

#include "core/damaged_record.hpp"

namespace tavoro::core {
namespace {

// Copies both texts, so a message put together in a temporary string may be passed in.
EngineError make(std::string_view code, std::string_view message) {
  return EngineError{std::string(code), std::string(message)};
}

// Shared by constraint_failed and record_kept, which a reader can tell apart only by their codes.
constexpr std::string_view kConflictsWithBooks =
    "This change conflicts with the books. Check the affected record and try again.";

constexpr int kSqliteConstraint = 19;
// An extended SQLite code keeps the primary code in its low byte: 1811 = 7 * 256 + 19, a
// constraint failure raised by a trigger.
constexpr int kSqliteConstraintTrigger = 1811;

}  // namespace

// Sentences without a closing full stop (FORBIDDEN, INVALID_DATABASE) are as the
// interface has always shown them.

EngineError etims_station_conflict() {
  return make("ETIMS_STATION_CONFLICT",
              "Unlink the current station first. A different KRA device can take over once the "
              "documents the previous one started are finished.");
}
EngineError etims_station_claim_required() {
  return make("ETIMS_STATION_CLAIM_REQUIRED",
              "Claim this eTIMS document on the linked station before recording a result.");
}
EngineError not_linked() {
  return make("NOT_LINKED", "Your login isn't linked to an employee record. Ask HR to link it.");
}
EngineError leaver_read_only() {
  return make("LEAVER_READ_ONLY", "Your employment has ended, so self-service is read-only.");
}
EngineError branch_forbidden() {
  return make("BRANCH_FORBIDDEN", "This is outside the branches you work in.");
}
EngineError forbidden() {
  return make("FORBIDDEN", "This request is not available remotely");
}
EngineError approval_forbidden() {
  return make("APPROVAL_FORBIDDEN", "You cannot approve this step.");
}
// Carries the same code as change_conflict, so code that branches on "CONFLICT" meets both cases
// and only the message differs.
EngineError approval_conflict() {
  return make("CONFLICT",
              "This approval was already decided or the document changed. Refresh and review it "
              "again.");
}
EngineError approval_required() {
  return make("APPROVAL_REQUIRED", "Submit this document for approval first.");
}
EngineError approval_stale() {
  return make("APPROVAL_STALE",
              "This document changed after it was submitted, so its approval was withdrawn. "
              "Submit it again.");
}
EngineError approval_unregistered() {
  return make("APPROVAL_UNREGISTERED",
              "This document kind has not registered its approval handler.");
}
EngineError storage_error() {
  return make("STORAGE_ERROR",
              "Your books could not be read or saved. Check your storage and try again.");
}
EngineError payroll_confirmation_required() {
  return make("PAYROLL_CONFIRMATION_REQUIRED",
              "Loan deductions exceed the staff loan balance. Confirm to continue.");
}
EngineError invalid_database() {
  return make("INVALID_DATABASE", "This file does not hold Tavoro books");
}
// The record's name lands in mid-sentence after "The", so pass a bare noun: "ledger" gives "The
// ledger of these books is damaged." The code is the one invalid_database uses for a file that
// holds no books.
EngineError damaged_record(std::string_view record) {
  return make("INVALID_DATABASE", "The " + std::string(record) +
                                      " of these books is damaged. Restore them from a backup.");
}
EngineError purchase_confirmation_required() {
  return make("PURCHASE_CONFIRMATION_REQUIRED",
              "Review the purchase differences and give an override note to continue.");
}
EngineError stock_confirmation_required() {
  return make("STOCK_CONFIRMATION_REQUIRED", "This sale oversells stock. Confirm to continue.");
}
EngineError till_locked() {
  return make("TILL_LOCKED", "Enter your PIN to use the till.");
}
EngineError pin_wrong() {
  return make("PIN_WRONG", "That PIN is wrong.");
}
EngineError pin_locked() {
  return make("PIN_LOCKED", "Too many wrong PINs. Wait 15 minutes and try again.");
}
EngineError manager_pin_required() {
  return make("MANAGER_PIN_REQUIRED", "A manager's PIN is needed for this.");
}
// For a constraint failure that did not come from a trigger; sqlite_error makes the choice.
EngineError constraint_failed() {
  return make("CONSTRAINT", kConflictsWithBooks);
}
EngineError record_kept() {
  return make("RECORD_KEPT", kConflictsWithBooks);
}
EngineError sync_outdated() {
  return make("SYNC_OUTDATED",
              "Another device has a newer Tavoro. Update this app to keep sharing.");
}
EngineError sync_invalid() {
  return make("SYNC_INVALID",
              "A change from another device couldn't be read. Sharing stopped so nothing is lost.");
}
EngineError invalid_backup() {
  return make("INVALID_BACKUP",
              "This backup couldn't be opened. Choose another Tavoro backup and try again.");
}
EngineError wrong_secret() {
  return make("WRONG_SECRET",
              "That passphrase or recovery key didn't open this backup. Check it and try again.");
}
EngineError unindexed_filter() {
  return make("UNINDEXED_FILTER", "Filter only on the details this list indexes.");
}
EngineError system_field_write() {
  return make("SYSTEM_FIELD_WRITE", "Only an automatic task fills this detail.");
}

// The label is set into the sentence as it stands, so pass the name people see: "Payroll" gives
// "Switch on Payroll in Settings to make changes".
EngineError module_off(std::string_view module_label) {
  return make("MODULE_OFF",
              "Switch on " + std::string(module_label) + " in Settings to make changes");
}
// The arguments run opposite to the sentence: module_label is the module to be switched off and is
// named last, while requiring_label, which has to go first, is named first. Both are string views,
// so the compiler will not notice a swap.
EngineError module_dependency(std::string_view module_label, std::string_view requiring_label) {
  return make("MODULE_DEPENDENCY", "Switch off " + std::string(requiring_label) +
                                       " before switching off " + std::string(module_label));
}
// The cap is written as plain digits without grouping: 1000 gives "today's 1000 exports".
EngineError export_limit(std::int64_t daily_cap) {
  return make("EXPORT_LIMIT", "You've reached today's " + std::to_string(daily_cap) +
                                  " exports. More are available tomorrow.");
}

// From here on the caller supplies the sentence and the builder fixes only the code, so the
// wording can suit the place that fails.
EngineError invalid_input(std::string_view message) {
  return make("INVALID_INPUT", message);
}
EngineError keychain_unavailable(std::string_view message) {
  return make("KEYCHAIN_UNAVAILABLE", message);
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
// Also the way out for unsafe_amount and payroll_core_error, whose errors therefore carry
// INVALID_AMOUNT too.
EngineError invalid_amount(std::string_view message) {
  return make("INVALID_AMOUNT", message);
}
EngineError invalid_payroll_input(std::string_view message) {
  return make("INVALID_PAYROLL_INPUT", message);
}
// The failures dates.hpp describes carry INVALID_INPUT, not this code; a caller that handles bad
// dates by code has to know both.
EngineError invalid_date(std::string_view message) {
  return make("INVALID_DATE", message);
}
EngineError no_permission(std::string_view message) {
  return make("NO_PERMISSION", message);
}
EngineError too_large(std::string_view message) {
  return make("TOO_LARGE", message);
}
EngineError missing_value(std::string_view message) {
  return make("MISSING_VALUE", message);
}
EngineError out_of_coverage(std::string_view message) {
  return make("OUT_OF_COVERAGE", message);
}
EngineError out_of_surface(std::string_view message) {
  return make("OUT_OF_SURFACE", message);
}
EngineError ai_ceiling(std::string_view message) {
  return make("AI_CEILING", message);
}
EngineError verify_failed(std::string_view message) {
  return make("VERIFY_FAILED", message);
}
EngineError already_applied(std::string_view message) {
  return make("ALREADY_APPLIED", message);
}
EngineError change_conflict(std::string_view message) {
  return make("CONFLICT", message);
}
EngineError principal_ceiling(std::string_view message) {
  return make("PRINCIPAL_CEILING", message);
}
EngineError source_ref_reserved(std::string_view message) {
  return make("SOURCE_REF_RESERVED", message);
}

EngineError period_locked(std::string_view message) {
  return make("PERIOD_LOCKED", message);
}
EngineError too_few_lines(std::string_view message) {
  return make("TOO_FEW_LINES", message);
}
EngineError unknown_account(std::string_view message) {
  return make("UNKNOWN_ACCOUNT", message);
}
EngineError archived_account(std::string_view message) {
  return make("ARCHIVED_ACCOUNT", message);
}
EngineError unbalanced(std::string_view message) {
  return make("UNBALANCED", message);
}

EngineError internal_error(std::string_view what) {
  return make("INTERNAL", what);
}

// Goes through invalid_input, so the code stays INVALID_INPUT and only the constant sentence sets
// this case apart.
EngineError fields_error() {
  return invalid_input(kCheckFields);
}
EngineError invalid_request() {
  return invalid_input(kInvalidRequest);
}
EngineError invalid_sync_claim() {
  return invalid_input(kInvalidSyncClaim);
}
// Shares its code with module_off but has its own sentence, which does not point to Settings.
EngineError assistant_switched_off() {
  return make("MODULE_OFF", "The assistant is switched off for this book.");
}
EngineError unsafe_amount() {
  return invalid_amount(kUnsafeAmount);
}
// Keeps only the message of the cause. Its code is replaced by INVALID_AMOUNT, so callers cannot
// branch on the original one.
EngineError payroll_core_error(const EngineError& cause) {
  return invalid_amount(cause.message);
}

// Lengths are bytes, not characters: a two-byte UTF-8 letter counts twice. A text exactly at the
// limit passes; with a limit of 100, 100 bytes succeed and 101 fail.
Status check_text_length(std::size_t length_bytes, std::size_t limit_bytes) {
  if (length_bytes <= limit_bytes) return {};
  return std::unexpected(invalid_input(kTextTooLong));
}

// Needs the extended code: a bare 19 from a trigger would be reported as an ordinary constraint.
// Call it only after a failure, since 0, SQLite's success code, would also come out as a storage
// error.
EngineError sqlite_error(int extended_result_code) {
  // Must come before the low-byte test: 1811 & 0xff is also 19, so in the other order a trigger's
  // refusal would never become RECORD_KEPT.
  if (extended_result_code == kSqliteConstraintTrigger) return record_kept();
  // The mask gathers the whole constraint family: 2067, a broken unique constraint, is 8 * 256 +
  // 19 and so matches.
  if ((extended_result_code & 0xff) == kSqliteConstraint) return constraint_failed();
  return storage_error();
}

}  // namespace tavoro::core
