// Till sessions: the reads of pos_sessions, the money account a till may use,
// and the methods that open a session and list sessions. A branch-restricted
// member sees only sessions of their branches, and cannot take over a till
// name last used at another branch.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/pos/pos.hpp"
#include "db/pos_ops/pos_ops.hpp"
#include "db/pos_ops/sessions/session_commands.hpp"
#include "db/pos_ops/till_rules.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditPosSessionOpen{"pos.session_open", kAuditOpen};

// Used by posSessions when the query gives no limit. The upper bound below is also spelled out in
// that method's refusal text, so the two must change together.
constexpr std::int64_t kDefaultSessionLimit = 50;
constexpr std::int64_t kMostSessions = 500;

struct PosOpenInput {
  std::string till;
  std::string money_account_id;
  std::int64_t opening_float = 0;
  std::string date;
  std::optional<std::string> branch_id;
};

// Maps the JSON keys of posOpenSession to members, with a reader for each. The test fixture sends
// exactly these keys apart from branchId, and a key that isn't listed, such as "extra", is
// refused.
constexpr auto record_fields(core::RecordTag<PosOpenInput>) {
  using R = PosOpenInput;
  return core::list_fields(
      core::member<&R::till, core::as_text>("till"),
      core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
      core::member<&R::opening_float, core::as_int<std::int64_t>>("openingFloat"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::branch_id, core::as_identifier>("branchId"));
}

struct PosSessionQuery {
  std::optional<std::string> till;
  std::optional<bool> open;
  std::optional<std::int64_t> limit;
};

constexpr auto record_fields(core::RecordTag<PosSessionQuery>) {
  using R = PosSessionQuery;
  return core::list_fields(core::member<&R::till, core::as_text>("till"),
                           core::member<&R::open, core::as_bool>("open"),
                           core::member<&R::limit, core::as_int<std::int64_t>>("limit"));
}

// serialize_till_session indexes this array with the numeric value of TillSessionStatus, so the
// order of the words must follow the enumerators. The word "open" is also written literally in the
// SQL of this file.
constexpr std::array<std::string_view, 2> kStatusWords = {"open", "closed"};

// Keeps two kinds of absence apart: a column missing from the row is a storage error, while a NULL
// in it is a plain nullopt. An open session has NULL in counted_cash, for example, and that must
// not fail the read.
core::Result<std::optional<std::int64_t>> row_optional_int(const RowMap& row,
                                                           std::string_view column) {
  const auto found = row.find(std::string(column));
  if (found == row.end()) return std::unexpected(core::storage_error());
  if (std::holds_alternative<std::monostate>(found->second)) return std::nullopt;
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return value;
}

// Compares the name exactly, so the caller must pass the output of valid_till_name: " Front " has
// to arrive as "Front" to match the stored row. The answer holds only while the write lock is
// held, which is why the opening method calls it inside its transaction.
core::Status check_no_open_session(BooksContext& books, const std::string& till) {
  const SqlValue already = TAVORO_TRY(query_scalar(
      books.connection, "SELECT 1 FROM pos_sessions WHERE till=? AND status='open'", {till}));
  if (!std::holds_alternative<std::monostate>(already)) {
    return std::unexpected(
        core::invalid_input(till + " already has an open session. Close it first"));
  }
  return {};
}

// Reads every session column by name, so the queries that feed it select all columns. One field
// that can't be read fails the whole row.
core::Result<TillSession> read_session_row(const RowMap& row) {
  TillSession s;
  s.id = TAVORO_TRY(row_str(row, "id"));
  s.till = TAVORO_TRY(row_str(row, "till"));
  s.money_account_id = TAVORO_TRY(row_str(row, "money_account_id"));
  s.branch_id = TAVORO_TRY(row_text(row, "branch_id"));
  s.opened_at = TAVORO_TRY(row_str(row, "opened_at"));
  s.opened_on = TAVORO_TRY(row_str(row, "opened_on"));
  s.opened_by = TAVORO_TRY(row_str(row, "opened_by"));
  s.opening_float = TAVORO_TRY(row_int(row, "opening_float"));
  s.status = TAVORO_TRY(row_word<TillSessionStatus>(row, "status", kStatusWords));
  s.closed_at = TAVORO_TRY(row_text(row, "closed_at"));
  s.closed_by = TAVORO_TRY(row_text(row, "closed_by"));
  s.counted_cash = TAVORO_TRY(row_optional_int(row, "counted_cash"));
  s.expected_cash = TAVORO_TRY(row_optional_int(row, "expected_cash"));
  s.variance = TAVORO_TRY(row_optional_int(row, "variance"));
  s.variance_entry_id = TAVORO_TRY(row_text(row, "variance_entry_id"));
  s.count_json = TAVORO_TRY(row_text(row, "count_json"));
  s.note = TAVORO_TRY(row_text(row, "note"));
  // The parsed date is dropped; the call only proves that the stored text is a date. The count is
  // tested the same way, which lets serialize_till_session parse it later without checking for a
  // failure.
  if (!core::parse_iso_date(s.opened_on)) return std::unexpected(core::storage_error());
  if (s.count_json && core::parse_json(*s.count_json).is_discarded()) {
    return std::unexpected(core::storage_error());
  }
  return s;
}

// A single bad row fails the whole list, so a damaged session shows up as an error and isn't
// silently left out.
core::Result<std::vector<TillSession>> read_sessions(BooksContext& books, std::string_view sql,
                                                     SqlParams params) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(books.connection, sql, params));
  std::vector<TillSession> sessions;
  for (const RowMap& row : rows) {
    TillSession session = TAVORO_TRY(read_session_row(row));
    sessions.push_back(std::move(session));
  }
  return sessions;
}

core::Json serialize_sessions(const std::vector<TillSession>& sessions) {
  core::Json out = core::Json::array();
  for (const TillSession& session : sessions) out.push_back(serialize_till_session(session));
  return out;
}

core::Dims branch_only(const std::optional<std::string>& branch) {
  return core::Dims{.branch = branch, .department = std::nullopt, .project = std::nullopt};
}

// The JSON array of the acting member's branches, or null for every branch.
// The branch a restricted member opens under: the till must be theirs, and the
// branch (given or defaulted) one of theirs.
core::Result<std::optional<std::string>> scoped_branch(BooksContext& books, std::string_view till,
                                                       const std::optional<std::string>& given) {
  // Without a branch scope the given branch passes through unchecked, even when empty. The opening
  // method resolves it afterwards.
  if (!session_branch_scope(books)) return given;
  const TillBranch last = TAVORO_TRY(till_branch(books, till));
  // A till whose last session had no branch counts as another branch's till, since nothing ties it
  // to this member. A till name with no session yet passes, so a restricted member can start a new
  // one.
  if (last.has_session && (!last.branch_id || !branch_in_scope(books, last.branch_id))) {
    return std::unexpected(core::invalid_input(
        std::string(till) + " is used at another branch. Give this till its own name"));
  }
  // Resolving can fill in a branch that wasn't given: a member limited to one branch who sends
  // none gets that branch on the session.
  const core::Dims dims = TAVORO_TRY(resolve_document_dimensions(books, branch_only(given)));
  return dims.branch;
}

core::Result<core::Json> pos_open_session_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const PosOpenInput input =
      TAVORO_TRY(core::read_checked_record<PosOpenInput>(argument_at(args, 0)));
  // Declared outside the lambda because the transaction body returns only a status; the stored
  // session is handed out through this variable.
  TillSession opened;
  // The checks run inside the write, which holds the book's write lock, so two
  // opens of one till cannot both find it free.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& c) -> core::Status {
    // The cleaned name, not input.till, must be used from here on, as the checks, the row and the
    // audit detail all have to agree on it.
    const std::string till = TAVORO_TRY(valid_till_name(input.till));
    const std::optional<std::string> branch = TAVORO_TRY(scoped_branch(c, till, input.branch_id));
    // Only the refusal matters here; the returned account is not needed.
    TAVORO_TRY(check_till_money_account(c, input.money_account_id));
    if (input.opening_float < 0) {
      return std::unexpected(core::invalid_input("Enter an opening float of zero or more"));
    }
    // Sets the upper bound, after the line above has given negatives their own message.
    // 9,007,199,254,740,992, which is 2 to the power 53, is refused.
    TAVORO_TRY(core::safe_amount(input.opening_float));
    // This is the check of a branch named by an unrestricted member, which scoped_branch returned
    // as it was. With no branch the step is skipped and the row stores NULL.
    if (branch) TAVORO_TRY(resolve_document_dimensions(c, branch_only(branch)));
    // Runs after the branch check, so a restricted member who names another branch's till hears
    // that it is used elsewhere, even when a session is open on it.
    TAVORO_TRY(check_no_open_session(c, till));
    const ActingHand hand = TAVORO_TRY(acting_hand(c));

    // The object needs a name so that it lives to the end of the lambda. The audit entry below is
    // written during its life and carries the cashier; an unnamed temporary would end on this
    // line.
    const TillCashierScope named(c, hand);
    const std::string id = TAVORO_TRY(new_id(c));
    const std::string now = TAVORO_TRY(clock_now_text(c));
    TAVORO_TRY(sql_execute(
        c.connection,
        "INSERT INTO pos_sessions(id,till,money_account_id,branch_id,opened_at,opened_on,"
        "opened_by,opening_float,status) VALUES(?,?,?,?,?,?,?,?,'open')",
        {id, till, input.money_account_id, sql_optional_text(branch), now, input.date, hand.name,
         input.opening_float}));
    TAVORO_TRY(write_audit_log(
        c, kAuditPosSessionOpen,
        core::Json{{"sessionId", id}, {"till", till}, {"float", input.opening_float}}));
    // Reads the row back, so the answer shows what was stored, including columns the insert left
    // out, and has passed the checks of read_session_row.
    opened = TAVORO_TRY(get_till_session(c, id));
    return {};
  }));
  return serialize_till_session(opened);
}

core::Result<core::Json> pos_current_session_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const std::string text = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  const std::string till = TAVORO_TRY(valid_till_name(text));
  // A null scope parameter lets every branch through. With a scope, a session whose branch_id is
  // NULL matches nothing in the list and stays hidden.
  const std::vector<TillSession> found =
      TAVORO_TRY(read_sessions(books,
                               "SELECT * FROM pos_sessions WHERE till=?1 AND status='open' AND "
                               "(?2 IS NULL OR branch_id IN (SELECT value FROM json_each(?2))) "
                               "ORDER BY opened_at DESC LIMIT 1",
                               {till, branch_scope_param(books)}));
  // Null stands both for no open session and for one outside the member's branches.
  if (found.empty()) return core::Json(nullptr);
  return serialize_till_session(found.front());
}

core::Result<core::Json> pos_sessions_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  PosSessionQuery query;
  // A null argument leaves the query empty, which lists the newest 50 sessions in scope.
  if (!argument.is_null()) query = TAVORO_TRY(core::read_checked_record<PosSessionQuery>(argument));
  std::optional<std::string> till;
  // The filter is cleaned like a name at opening, so " T7 " finds the till stored as "T7".
  if (query.till) till = TAVORO_TRY(valid_till_name(*query.till));
  const std::int64_t limit = query.limit.value_or(kDefaultSessionLimit);
  if (limit < 1 || limit > kMostSessions) {
    return std::unexpected(core::invalid_input("Choose from 1 to 500 sessions"));
  }
  SqlValue open{};
  // SQLite yields 1 or 0 for the comparison status='open', so false is bound as 0 and selects the
  // sessions that aren't open. Left unset, the parameter switches the filter off.
  if (query.open) open = std::int64_t{*query.open ? 1 : 0};
  // The placeholders are numbered, so the parameters go by number and not by their place in the
  // text: the scope is ?4 although it appears before the limit, ?3.
  const std::vector<TillSession> found =
      TAVORO_TRY(read_sessions(books,
                               "SELECT * FROM pos_sessions WHERE (?1 IS NULL OR till=?1) AND "
                               "(?2 IS NULL OR (status='open')=?2) AND "
                               "(?4 IS NULL OR branch_id IN (SELECT value FROM json_each(?4))) "
                               "ORDER BY opened_at DESC LIMIT ?3",
                               {sql_optional_text(till), open, limit, branch_scope_param(books)}));
  return serialize_sessions(found);
}

}  // namespace

// An unknown id is an input refusal, while a row that exists but can't be read is a storage error.
core::Result<TillSession> get_till_session(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM pos_sessions WHERE id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kTillSessionNotFound));
  return read_session_row(*row);
}

// The status is true only at the moment of the read. A caller that goes on to change the session
// should call this within the same write transaction.
core::Result<TillSession> get_open_till_session(BooksContext& books, std::string_view id) {
  TillSession session = TAVORO_TRY(get_till_session(books, id));
  if (session.status != TillSessionStatus::Open) {
    return std::unexpected(core::invalid_input(kTillSessionClosed));
  }
  return session;
}

// Both type and role must fit: an asset account passes by type but is refused if its role is
// receivables. A liability without such a role is accepted. A failed account lookup returns its
// own error before either test.
core::Result<Account> check_till_money_account(BooksContext& books, std::string_view id) {
  Account account = TAVORO_TRY(get_active_account(books, id));
  const bool money_type = account.type == core::AccountType::Asset ||
                          account.type == core::AccountType::Liability ||
                          account.type == core::AccountType::Equity;
  const bool ledger_role =
      account.role == core::AccountRole::Receivables || account.role == core::AccountRole::Payables;
  if (!money_type || ledger_role) {
    return std::unexpected(core::invalid_input("Choose a cash, bank or M-PESA account"));
  }
  return account;
}

// Every key is present in every answer, with null for what isn't set, so an open session still
// carries closedAt and variance.
core::Json serialize_till_session(const TillSession& s) {
  core::Json out = core::Json::object();
  out["id"] = s.id;
  out["till"] = s.till;
  out["moneyAccountId"] = s.money_account_id;
  out["branchId"] = core::optional_json(s.branch_id);
  out["openedAt"] = s.opened_at;
  out["openedOn"] = s.opened_on;
  out["openedBy"] = s.opened_by;
  out["openingFloat"] = s.opening_float;
  out["status"] = kStatusWords[static_cast<std::size_t>(s.status)];
  out["closedAt"] = core::optional_json(s.closed_at);
  out["closedBy"] = core::optional_json(s.closed_by);
  out["countedCash"] = core::optional_json(s.counted_cash);
  out["expectedCash"] = core::optional_json(s.expected_cash);
  out["variance"] = core::optional_json(s.variance);
  out["varianceEntryId"] = core::optional_json(s.variance_entry_id);
  // The stored text is parsed so that callers receive nested JSON and not a quoted string.
  out["count"] = s.count_json ? core::parse_json(*s.count_json) : core::Json(nullptr);
  out["note"] = core::optional_json(s.note);
  return out;
}

BindingTable till_session_bindings() {
  // Static storage keeps the array alive after the function returns, for a table that may refer to
  // it.
  static constexpr MethodBinding kBindings[] = {
      {"posOpenSession", pos_open_session_body},
      {"posCurrentSession", pos_current_session_body},
      {"posSessions", pos_sessions_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
