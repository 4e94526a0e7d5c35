// Changes employees ask for to their own record (a phone, an address, bank or
// M-PESA details): stored with the changed members as asked, then applied by
// HR as an ordinary edit of the record, or rejected with a reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/raw_json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

struct ProfileChangeRequest {
  std::string id;
  std::string employee_id;
  std::string user_id;
  core::Json changes;  // always an object: member name to new value, null clears
  std::string note;
  std::string status;  // pending, applied, rejected or withdrawn
  std::optional<std::string> previous_contact_notified_at;
  std::optional<std::string> decided_by;
  std::optional<std::string> decided_at;
  std::string created_at;
};

struct ProfileChangeDecision {
  std::string id;
  bool approve = false;
  std::optional<std::string> note;
};

// What the employee asks for: the changed members and why.
struct ProfileChangeInput {
  core::RawJson changes;
  std::string note;
};

core::Json serialize_profile_change_request(const ProfileChangeRequest& request);

// One row of SELECT * on profile_change_requests; stored changes that are not
// an object are STORAGE_ERROR.
core::Result<ProfileChangeRequest> read_profile_change_row(const RowMap& row);

// NOT_FOUND "Change request not found"; stored changes that are not an object
// are STORAGE_ERROR.
core::Result<ProfileChangeRequest> load_profile_change_request(BooksContext& books,
                                                               std::string_view id);

// Newest first, filtered by the query's employee and status, each value the
// caller may not see replaced by {"hidden": true}.
core::Result<std::vector<ProfileChangeRequest>> list_profile_change_requests(BooksContext& books,
                                                                             const HrQuery& query);

// The stored record with each change laid over its written form (null
// removes a member, any other value replaces it whole), read back as a record;
// INVALID_INPUT "Check the changed fields and their values" when it does not
// read.
core::Result<EmployeeInput> merge_profile_changes(const EmployeeInput& stored,
                                                  const core::Json& changes);

// What a request may hold, before anything is stored, in this order: a short
// note, 1 to 50 members, only members the employee may change, and a record
// they merge into.
core::Status check_profile_change_input(const EmployeeInput& stored, const core::Json& changes,
                                        std::string_view note);

// The write step of a new request (the employee's own): the row, its audit,
// and for new payment details a word to the contact on file first.
core::Result<ProfileChangeRequest> write_profile_change_request(BooksContext& books,
                                                                const StoredEmployee& employee,
                                                                std::string_view user_id,
                                                                const core::Json& changes,
                                                                std::string_view note);

// ---- the employee's own side ----------------------------------------------------

// {changes, note} or the two values in order; changes that are not an object
// are the fields error.
core::Result<ProfileChangeInput> read_profile_change_input(const core::Json& argument);

// requestProfileChange for the employee: the checks on the stored record as it
// is now, then the request, in one write transaction.
core::Result<ProfileChangeRequest> request_profile_change(BooksContext& books,
                                                          std::string_view employee_id,
                                                          const ProfileChangeInput& input);

// withdrawProfileChange: only the employee's own pending request; another's
// is answered as a missing one.
core::Result<ProfileChangeRequest> withdraw_profile_change(BooksContext& books,
                                                           std::string_view employee_id,
                                                           std::string_view request_id);

// myProfileChanges: the employee's latest 200 requests, newest first, values
// as asked.
core::Result<std::vector<ProfileChangeRequest>> employee_profile_changes(
    BooksContext& books, std::string_view employee_id);

core::Result<ProfileChangeDecision> read_profile_change_decision(const core::Json& argument);

// decideProfileChange: every check, then the applied or rejected write, in one
// write transaction.
core::Result<ProfileChangeRequest> decide_profile_change(BooksContext& books,
                                                         const ProfileChangeDecision& decision);

}  // namespace tavoro::db
