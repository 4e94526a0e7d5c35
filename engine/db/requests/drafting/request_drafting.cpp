// Drafting a request, saving it again while open, submitting it for approval
// and cancelling it; the request kind's approval hook; the request settings.
#include <nlohmann/json.hpp>

#include "core/account_type.hpp"
#include "core/identifier.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/audit.hpp"
#include "db/base/sync/claims.hpp"
#include "db/books/chart/account.hpp"
#include "db/requests/requests_internal.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

// Stores a request as one JSON document in requests plus a row for each line in request_lines, and
// carries it through saving, submission and cancellation. A save checks and completes the input,
// then stores it in the same write transaction. Submitting describes the stored request and hands
// its amount and branch to the approval code, which keeps the approval state apart from the status
// column. When a stock request is approved, on_request_decision turns its lines into reservations.
// Submit and cancel test the status before the write and again inside it. The request settings are
// a separate JSON value under one meta key.
const AuditAction kAuditRequestSaved{"request.saved", kAuditOpen};
const AuditAction kAuditRequestCancelled{"request.cancelled", kAuditOpen};

constexpr std::string_view kSettingsKey = "requests.settings";
constexpr std::size_t kMaxLines = 50;
constexpr std::size_t kMaxDescriptionBytes = 256;

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// The SQL must take the id as its one parameter; only the presence of a row counts, not what it
// selects.
core::Result<bool> row_exists(BooksContext& books, std::string_view sql, std::string_view id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, sql, {std::string(id)}));
  return row.has_value();
}

// Every check of a save that reads no request: the lines' quantities rounded
// and a stock line's cost taken from its item.
core::Status check_request_input(BooksContext& books, RequestInput& input) {
  const core::Dims dims = TAVORO_TRY(check_request_dims(input));
  TAVORO_TRY(check_dimension_ids(books, dims));
  TAVORO_TRY(require_permission(books, "requests.create"));
  // These limits hold for each kind: 50 lines pass and 51 are refused. An amount of zero passes
  // here, and the expense check further down is stricter.
  if (input.lines.size() > kMaxLines || input.amount < 0) {
    return std::unexpected(refuse("Use up to 50 lines and a non-negative amount"));
  }
  if (input.note && input.note->size() > kMaxNoteBytes) {
    return std::unexpected(refuse(kTextTooLong));
  }
  // Only a purchase may leave the employee out. One that is given must exist, whatever the kind.
  if (input.kind != RequestKind::Purchase && !input.employee_id) {
    return std::unexpected(refuse("Choose an employee"));
  }
  if (input.employee_id) {
    const bool found = TAVORO_TRY(
        row_exists(books, "SELECT 1 AS found FROM employees WHERE id=?", *input.employee_id));
    if (!found) return std::unexpected(refuse("Employee not found"));
  }
  if (input.category_account_id) {
    TAVORO_TRY(get_active_account(books, *input.category_account_id));
  }
  if (input.receipt_attachment_id) {
    const bool found = TAVORO_TRY(row_exists(books, "SELECT 1 AS found FROM attachments WHERE id=?",
                                             *input.receipt_attachment_id));
    if (!found) return std::unexpected(refuse("Receipt not found"));
  }
  // An expense is priced by its own amount, so it needs one above zero, a category account and no
  // lines. The other kinds need at least one line, and their amount may be zero.
  if (input.kind == RequestKind::Expense) {
    if (!input.lines.empty() || input.amount <= 0 || !input.category_account_id) {
      return std::unexpected(refuse("Enter an expense amount and category, without item lines"));
    }
  } else if (input.lines.empty()) {
    return std::unexpected(refuse("Add a request line"));
  }
  for (RequestLine& line : input.lines) {
    // The parsed quantity replaces the given one before the test for zero, so what is checked is
    // also what is priced and stored.
    line.quantity = TAVORO_TRY(core::parse_quantity(line.quantity));
    if (line.quantity <= 0 || line.estimated_cost < 0) {
      return std::unexpected(refuse("Enter a positive quantity and non-negative cost"));
    }
    if (blank(line.description)) return std::unexpected(refuse("Describe the requested item"));
    if (line.description.size() > kMaxDescriptionBytes) {
      return std::unexpected(refuse(kTextTooLong));
    }
    if (input.kind == RequestKind::Stock) {
      if (!line.item_id) return std::unexpected(refuse("Choose a stock item"));
      const StockItem item = TAVORO_TRY(get_stock_item(books, *line.item_id));
      // A stock line ends as a reservation of a quantity, so an item whose quantity is not tracked
      // cannot serve.
      if (!item.track_quantity || item.archived) {
        return std::unexpected(refuse("Choose an active tracked item"));
      }
      // The cost sent by the caller is overwritten: a line asked at 0 for an item costing 120 is
      // stored at 120.
      line.estimated_cost = item.cost;
    } else if (line.item_id) {
      // Outside stock requests an item is optional, but one that is named must be found. The line
      // keeps the cost it was given.
      TAVORO_TRY(get_stock_item(books, *line.item_id));
    }
  }
  // Only a failure matters here: an input whose amount cannot be worked out is refused before
  // anything is stored.
  TAVORO_TRY(request_amount(input));
  return {};
}

// Expects an input that check_request_input has passed and whose id is set, and must run inside a
// write, since the request row, its lines and the audit entry belong together.
core::Status save_request_write(BooksContext& books, RequestInput& input, bool is_new,
                                std::string_view requester) {
  core::Dims dims = TAVORO_TRY(check_request_dims(input));
  if (input.kind == RequestKind::Stock) {
    dims = TAVORO_TRY(stock_location_dims(books, dims));
  } else {
    dims = TAVORO_TRY(resolve_document_dimensions(books, dims));
  }
  // The resolved dimensions go back into the input before it is turned into JSON, so the stored
  // document carries them. For a stock request the branch kept here later becomes the location of
  // its reservations.
  input.branch_id = dims.branch;
  input.department_id = dims.department;
  input.project_id = dims.project;
  const std::string id = *input.id;
  if (is_new) {
    const std::string now = TAVORO_TRY(clock_now_text(books));
    const std::string text = TAVORO_TRY(compact_json_text(request_input_json(input)));
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO requests(id,kind,requester_id,status,data_json,created_at) "
        "VALUES(?,?,?,'draft',?,?)",
        {id, std::string(request_kind_word(input.kind)), std::string(requester), text, now}));
  } else {
    // The access check uses the stored requester, not anything in the input. The update below
    // leaves requester_id alone, so a request stays with the member who first saved it.
    const LoadedRequest stored = TAVORO_TRY(load_request(books, id));
    TAVORO_TRY(check_request_access(books, stored.requester_id, true));
    if (stored.status == "cancelled" || stored.status == "fulfilled") {
      return std::unexpected(refuse("Undo fulfilment before changing this request"));
    }
    // Compared after the new input has its rounded quantities, current item costs and resolved
    // dimensions, so both sides are in stored form. A changed note leaves the fingerprint equal
    // and an approved request stays approved; a quantity going from 2 to 3 alters it and the
    // request returns to draft.
    const bool changed =
        staff_request_fingerprint(stored.input) != staff_request_fingerprint(input);
    TAVORO_TRY(withdraw_approval_submission(books, kRequestDocKind, id, changed));
  }
  const std::string text = TAVORO_TRY(compact_json_text(request_input_json(input)));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE requests SET kind=?,data_json=? WHERE id=?",
                         {std::string(request_kind_word(input.kind)), text, id}));
  // The lines are replaced as a whole. Deleting first lets line_no start again at 0 and drops
  // lines that the new input no longer has.
  TAVORO_TRY(sql_execute(books.connection, "DELETE FROM request_lines WHERE request_id=?", {id}));
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const RequestLine& line = input.lines[i];
    TAVORO_TRY(sql_execute(books.connection,
                           "INSERT INTO request_lines(request_id,line_no,item_id,quantity,"
                           "estimated_cost,description) VALUES(?,?,?,?,?,?)",
                           {id, static_cast<std::int64_t>(i), sql_optional_text(line.item_id),
                            line.quantity, line.estimated_cost, line.description}));
  }
  core::Json detail = core::Json::object();
  detail["id"] = id;
  return write_audit_log(books, kAuditRequestSaved, detail);
}

// Reads strictly, since the value comes from storage: an unknown key or a member that is neither
// text nor null is a storage error, not a refusal to the user. Null means the same as an absent
// key.
core::Result<RequestSettings> read_settings(const core::Json& value) {
  // Text that did not parse arrives as a discarded value, which is not an object either and so
  // ends here too.
  if (!value.is_object()) return std::unexpected(core::storage_error());
  RequestSettings settings;
  for (const auto& [key, member] : value.items()) {
    std::optional<std::string>* target = nullptr;
    if (key == "staffIssueAccountId") target = &settings.staff_issue_account_id;
    if (key == "employeeClaimsPayableAccountId") {
      target = &settings.employee_claims_payable_account_id;
    }
    if (target == nullptr) return std::unexpected(core::storage_error());
    if (member.is_null()) continue;
    if (!member.is_string()) return std::unexpected(core::storage_error());
    *target = member.get<std::string>();
  }
  return settings;
}

}  // namespace

// Checks only the form of each given id and copies it into Dims; whether the id exists is for
// check_dimension_ids. A dimension that was not given stays unset, and the first malformed one
// ends the check.
core::Result<core::Dims> check_request_dims(const RequestInput& input) {
  core::Dims dims;
  const std::array<std::pair<const std::optional<std::string>*, std::optional<std::string>*>, 3>
      pairs{{{&input.branch_id, &dims.branch},
             {&input.department_id, &dims.department},
             {&input.project_id, &dims.project}}};
  for (const auto& [given, target] : pairs) {
    if (!*given) continue;
    TAVORO_TRY(core::check_identifier(**given));
    *target = **given;
  }
  return dims;
}

// The checks run inside the write, so the items, accounts and employee they
// read stay as checked until the request is stored.
core::Result<core::Json> save_request(BooksContext& books, RequestInput input) {
  // Decided before the write because the body fills input.id; asked afterwards, a new request
  // would look like a stored one and the save would try to load it.
  const bool is_new = !input.id;
  const std::string requester = current_actor(books).id;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(check_request_input(inner, input));
    if (is_new) input.id = TAVORO_TRY(new_id(inner));
    return save_request_write(inner, input, is_new, requester);
  }));
  // The body works on this same input by reference, so after a successful write the id is set for
  // new requests too.
  return request_view(books, *input.id);
}

// The status and access checks before the write refuse early. The write itself leaves the requests
// row alone: a submitted request still has the status draft there, and the view takes its approval
// status from the approval records.
core::Result<core::Json> submit_request(BooksContext& books, std::string_view id) {
  const LoadedRequest loaded = TAVORO_TRY(load_request(books, id));
  TAVORO_TRY(check_request_access(books, loaded.requester_id, true));
  if (loaded.status == "cancelled" || loaded.status == "fulfilled") {
    return std::unexpected(refuse("This request is already closed"));
  }
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // Read again inside the write: another writer may have cancelled or
    // fulfilled it since.
    const LoadedRequest current = TAVORO_TRY(load_request(inner, id));
    if (current.status == "cancelled" || current.status == "fulfilled") {
      return std::unexpected(refuse("This request is already closed"));
    }
    // Described inside the write, so the amount and branch used for routing belong to the request
    // as it stands at submission.
    const ApprovalDocument described = TAVORO_TRY(describe_request_for_approval(inner, id));
    return submit_for_approval(inner, kRequestDocKind, id, described.amount, described.branch_id);
  }));
  return request_view(books, id);
}

core::Result<core::Json> cancel_request(BooksContext& books, std::string_view id,
                                        const core::Json& reason) {
  // The reason comes as raw JSON, so a missing or non-text value has to be refused before it is
  // read as a string.
  if (!reason.is_string()) return std::unexpected(refuse("Enter a text value"));
  const std::string note = reason.get<std::string>();
  if (blank(note)) return std::unexpected(refuse("Add a cancellation reason"));
  if (note.size() > kMaxNoteBytes) return std::unexpected(refuse(kTextTooLong));
  const LoadedRequest loaded = TAVORO_TRY(load_request(books, id));
  TAVORO_TRY(check_request_access(books, loaded.requester_id, true));
  if (loaded.status == "fulfilled") {
    return std::unexpected(refuse("Undo fulfilment before cancelling"));
  }
  TAVORO_TRY(claimed_request_write(
      books, id, true, "request.cancel", [&](BooksContext& inner) -> core::Status {
        // Loaded again because a fulfilment may have come between the first check and this write.
        const LoadedRequest current = TAVORO_TRY(load_request(inner, id));
        if (current.status == "fulfilled") {
          return std::unexpected(refuse("Undo fulfilment before cancelling"));
        }
        // Passing true counts the content as changed, so an approved submission is withdrawn as
        // well as a pending one.
        TAVORO_TRY(withdraw_approval_submission(inner, kRequestDocKind, id, true));
        TAVORO_TRY(sql_execute(inner.connection,
                               "UPDATE requests SET status='cancelled' WHERE id=?",
                               {std::string(id)}));
        core::Json detail = core::Json::object();
        detail["id"] = id;
        // The reason is kept in the audit entry only; the request row records just the new status.
        detail["note"] = note;
        return write_audit_log(inner, kAuditRequestCancelled, detail);
      }));
  return request_view(books, id);
}

// Gives the approval code what it routes and compares by. Fresh costs go into the loaded copy
// only, never into the stored request: if an item's cost moves from 120 to 160, two units describe
// as 320 while the saved line still says 120. A fulfilled request is described with the costs it
// was stored with.
core::Result<ApprovalDocument> describe_request_for_approval(BooksContext& books,
                                                             std::string_view id) {
  LoadedRequest loaded = TAVORO_TRY(load_request(books, id));
  const bool fulfilled = loaded.status == "fulfilled";
  if (loaded.input.kind == RequestKind::Stock && !fulfilled) {
    // Costs are refreshed on every describe, so a cost change between
    // submission and decision makes the decision stale.
    for (RequestLine& line : loaded.input.lines) {
      if (!line.item_id) return std::unexpected(core::storage_error());
      const SqlValue cost = TAVORO_TRY(query_scalar(
          books.connection, "SELECT cost FROM stock_items WHERE id=?", {*line.item_id}));
      // Anything but an integer cost is treated as damaged storage, since the save took the line
      // from a real item.
      const auto* number = std::get_if<std::int64_t>(&cost);
      if (number == nullptr) return std::unexpected(core::storage_error());
      line.estimated_cost = TAVORO_TRY(core::safe_amount(*number));
    }
  }
  ApprovalDocument out;
  out.requester_id = loaded.requester_id;
  // Closed means cancelled or fulfilled, the same two states that submit_request refuses.
  out.open = loaded.status != "cancelled" && !fulfilled;
  out.amount = TAVORO_TRY(request_amount(loaded.input));
  // Taken after the cost refresh, which is how a moved cost comes to differ from the fingerprint
  // at submission.
  out.fingerprint = staff_request_fingerprint(loaded.input);
  out.branch_id = loaded.input.branch_id;
  return out;
}

// Acts only on the approval of a stock request; other decisions and kinds return at once and
// reserve nothing.
core::Status on_request_decision(BooksContext& books, std::string_view id, ApprovalStatus status) {
  if (status != ApprovalStatus::Approved) return {};
  const LoadedRequest loaded = TAVORO_TRY(load_request(books, id));
  if (loaded.input.kind != RequestKind::Stock) return {};
  const std::string claim = TAVORO_TRY(current_write_claim(books));
  const ApprovalState state = TAVORO_TRY(load_approval_state(books, kRequestDocKind, id));
  // The save resolves a branch for stock requests and an approval implies a submission, so a gap
  // in either is a storage error, not something the user can put right.
  if (!state.submission_id || !loaded.input.branch_id) {
    return std::unexpected(core::storage_error());
  }
  // Each line gets its own reservation, even when two lines name the same item. The index is the
  // line_no that the save gave the line in request_lines, so the two tables can be matched.
  for (std::size_t i = 0; i < loaded.input.lines.size(); ++i) {
    const RequestLine& line = loaded.input.lines[i];
    if (!line.item_id) return std::unexpected(core::storage_error());
    const std::string reservation = TAVORO_TRY(new_id(books));
    TAVORO_TRY(
        sql_execute(books.connection,
                    "INSERT INTO stock_reservations(location_id,id,request_id,"
                    "submission_id,line_no,item_id,quantity,claim_id) "
                    "VALUES(?,?,?,?,?,?,?,?)",
                    {*loaded.input.branch_id, reservation, std::string(id), *state.submission_id,
                     static_cast<std::int64_t>(i), *line.item_id, line.quantity, claim}));
  }
  return {};
}

core::Result<RequestSettings> load_request_settings(BooksContext& books) {
  const std::optional<std::string> text = TAVORO_TRY(get_meta_value(books, kSettingsKey));
  // Settings that were never saved are valid and read as both accounts unset.
  if (!text) return RequestSettings{};
  return read_settings(core::parse_json(*text));
}

// The key names must match those in read_settings, which refuses a stored value with any other
// key.
core::Json request_settings_json(const RequestSettings& settings) {
  core::Json out = core::Json::object();
  out["staffIssueAccountId"] = request_text(settings.staff_issue_account_id);
  out["employeeClaimsPayableAccountId"] = request_text(settings.employee_claims_payable_account_id);
  return out;
}

// Replaces the whole stored value, so an account left out of the input is cleared. Both accounts
// are checked before the value is written, and a refusal leaves the old settings in place.
core::Result<RequestSettings> save_request_settings(BooksContext& books,
                                                    const RequestSettings& settings) {
  TAVORO_TRY(require_permission(books, "settings.edit"));
  if (settings.staff_issue_account_id) {
    const Account account = TAVORO_TRY(get_active_account(books, *settings.staff_issue_account_id));
    // An asset account is allowed beside an expense one because issued items may be carried as
    // held by staff instead of being spent at once.
    if (account.type != core::AccountType::Asset && account.type != core::AccountType::Expense) {
      return std::unexpected(refuse("Choose an expense or items-with-staff asset account"));
    }
  }
  if (settings.employee_claims_payable_account_id) {
    const Account account =
        TAVORO_TRY(get_active_account(books, *settings.employee_claims_payable_account_id));
    if (account.type != core::AccountType::Liability) {
      return std::unexpected(refuse("Choose a liability account for employee claims payable"));
    }
  }
  const std::string text = TAVORO_TRY(compact_json_text(request_settings_json(settings)));
  TAVORO_TRY(set_meta_value(books, kSettingsKey, text));
  return settings;
}

}  // namespace tavoro::db
