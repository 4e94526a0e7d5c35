// Held sales: a cart parked at a till and rung up later at any till. The
// engine keeps the cart as the screen gave it, with its label, total, till and
// that till's branch; it never prices or reserves the cart. Checkout deletes
// the held row in the sale's own write.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/raw_json.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/pos/pos.hpp"
#include "db/pos_ops/checkout/till_sales.hpp"
#include "db/pos_ops/till_rules.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditPosHeldRemoved{"pos.held_removed", kAuditOpen};

// Both are byte limits. The label is measured before it is trimmed, so 79 letters with a space on
// each side is 81 bytes and refused.
constexpr std::size_t kMostLabelBytes = 80;
constexpr std::size_t kMostCartBytes = 65'536;

// A cart to park. Without an id each call makes a new held sale; with one, a repeat replaces the
// earlier cart. The total is the screen's own figure and is not checked against the cart.
struct PosHoldInput {
  std::optional<std::string> id;
  std::string till;
  std::string label;
  core::RawJson cart;
  core::Amount total = 0;
};

constexpr auto record_fields(core::RecordTag<PosHoldInput>) {
  using R = PosHoldInput;
  return core::list_fields(core::member<&R::id, core::as_identifier>("id"),
                           core::member<&R::till, core::as_text>("till"),
                           core::member<&R::label, core::as_text>("label"),
                           core::member<&R::cart, core::as_raw>("cart"),
                           core::member<&R::total, core::as_amount>("total"));
}

// Turns a pos_held row into the record that both posHold and posHeld answer with. A cart that no
// longer parses is a storage error, and in a list that one row fails the whole answer.
core::Result<core::Json> held_record(const RowMap& row) {
  const std::string_view cart_text = TAVORO_TRY(row_str(row, "cart_json"));
  core::Json cart = core::parse_json(cart_text);
  if (cart.is_discarded()) return std::unexpected(core::storage_error());
  core::Json out = core::Json::object();
  out["id"] = TAVORO_TRY(row_str(row, "id"));
  out["till"] = TAVORO_TRY(row_str(row, "till"));
  out["label"] = TAVORO_TRY(row_str(row, "label"));
  out["cart"] = std::move(cart);
  out["total"] = TAVORO_TRY(row_int(row, "total"));
  out["heldBy"] = TAVORO_TRY(row_str(row, "held_by"));
  out["createdAt"] = TAVORO_TRY(row_str(row, "created_at"));
  return out;
}

// The till's branch: its latest session's, or for a till without a session
// the branch a document without one would get.
core::Result<std::optional<std::string>> holding_branch(BooksContext& books,
                                                        std::string_view till) {
  const TillBranch last = TAVORO_TRY(till_branch(books, till));
  // A session without a branch is an answer too: the till then has no branch, and the default
  // below is used only when the till never had a session.
  if (last.has_session) return last.branch_id;
  const core::Dims dims = TAVORO_TRY(resolve_document_dimensions(books, core::Dims{}));
  return dims.branch;
}

// Checks the input before opening the write, then inserts or replaces the row and answers with it
// as stored.
core::Result<core::Json> pos_hold_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  const PosHoldInput input =
      TAVORO_TRY(core::read_checked_record<PosHoldInput>(argument_at(args, 0)));
  const std::string till = TAVORO_TRY(valid_till_name(input.till));
  TAVORO_TRY(core::check_text_length(input.label.size(), kMostLabelBytes));
  const std::string label(trim_white_space(input.label));
  // refuse_till gives back an error, and TAVORO_TRY returns it from the method, so nothing after a
  // refusal runs.
  if (label.empty()) TAVORO_TRY(refuse_till("Name the held sale"));
  if (input.total < 0) TAVORO_TRY(refuse_till("Enter a total of zero or more"));
  constexpr std::string_view kTooLarge = "This cart is too large to hold. Ring it up instead";
  if (!input.cart.value().is_object()) TAVORO_TRY(refuse_till(kTooLarge));
  // The size is taken from the compact text, which is also what gets stored, so the layout of the
  // incoming JSON does not matter. 65,536 bytes still pass.
  const std::string cart = TAVORO_TRY(compact_json_text(input.cart.value()));
  if (cart.size() > kMostCartBytes) TAVORO_TRY(refuse_till(kTooLarge));

  core::Json held;
  // Kept outside the lambda so the cashier stays named until the method returns, not just until
  // the lambda ends.
  std::optional<TillCashierScope> named;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& c) -> core::Status {
    // Fails when the till is locked, before anything is written.
    const ActingHand hand = TAVORO_TRY(acting_hand(c));
    named.emplace(c, hand);
    const std::optional<std::string> branch = TAVORO_TRY(holding_branch(c, till));
    // The branch comes from the till, not from the caller, so someone limited to certain branches
    // cannot hold a cart at a till elsewhere.
    if (!branch_in_scope(c, branch)) return std::unexpected(core::branch_forbidden());
    std::string id;
    if (input.id) {
      id = *input.id;
    } else {
      id = TAVORO_TRY(new_id(c));
    }
    const std::string now = TAVORO_TRY(clock_now_text(c));
    // created_at is left out of the update, so a replaced cart keeps its place in the list, while
    // its till, branch and holder follow the latest call.
    TAVORO_TRY(sql_execute(
        c.connection,
        "INSERT INTO pos_held(id,label,cart_json,total,till,branch_id,held_by,created_at) "
        "VALUES(?,?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET label=excluded.label,"
        "cart_json=excluded.cart_json,total=excluded.total,till=excluded.till,"
        "branch_id=excluded.branch_id,held_by=excluded.held_by",
        {id, label, cart, input.total, till, sql_optional_text(branch), hand.name, now}));
    // Read back because a replaced row keeps its first created_at, which differs from the time
    // taken above.
    const std::optional<RowMap> row =
        TAVORO_TRY(query_first_row(c.connection, "SELECT * FROM pos_held WHERE id=?", {id}));
    if (!row) return std::unexpected(core::storage_error());
    held = TAVORO_TRY(held_record(*row));
    return {};
  }));
  return held;
}

// Lists held sales, newest first and 200 at most. A null argument means every till, but a blank
// name is refused. It never asks who is at the till, so a locked till does not stop it.
core::Result<core::Json> pos_held_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  std::optional<std::string> till;
  if (!argument.is_null()) {
    const std::string text = TAVORO_TRY(parse_text_arg(argument));
    till = TAVORO_TRY(valid_till_name(text));
  }
  // Left empty when the member has no branch limit, which switches the filter off. A limit to no
  // branches becomes "[]" instead, and that matches no row.
  SqlValue scope{};
  if (const auto branches = session_branch_scope(books)) {
    core::Json ids = core::Json::array();
    for (const std::string& id : *branches) ids.push_back(id);
    scope = ids.dump();
  }
  // The numbered parameters let one value serve both the NULL test and the comparison. With a
  // branch limit, rows without a branch drop out, because NULL IN (...) is not true.
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection,
                                "SELECT * FROM pos_held WHERE (?1 IS NULL OR till=?1) AND "
                                "(?2 IS NULL OR branch_id IN (SELECT value FROM json_each(?2))) "
                                "ORDER BY created_at DESC LIMIT 200",
                                {sql_optional_text(till), scope}));
  core::Json out = core::Json::array();
  for (const RowMap& row : rows) {
    core::Json one = TAVORO_TRY(held_record(row));
    out.push_back(std::move(one));
  }
  return out;
}

// Removes a held sale. An id that is not there still answers null and is audited, so a repeated
// drop does no harm.
core::Result<core::Json> pos_drop_held_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  std::optional<TillCashierScope> named;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& c) -> core::Status {
    const std::optional<RowMap> row =
        TAVORO_TRY(query_first_row(c.connection, "SELECT till FROM pos_held WHERE id=?", {id}));
    // Only a row that exists calls for the person at the till. For an unknown id no cashier is
    // named, so its audit row goes without one.
    if (row) {
      const ActingHand hand = TAVORO_TRY(acting_hand(c));
      named.emplace(c, hand);
    }
    TAVORO_TRY(sql_execute(c.connection, "DELETE FROM pos_held WHERE id=?", {id}));
    // Written in the same write as the delete, so the removal and its record stand or fall
    // together.
    return write_audit_log(c, kAuditPosHeldRemoved, core::Json{{"heldId", id}});
  }));
  return core::Json(nullptr);
}

}  // namespace

BindingTable held_sale_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"posHold", pos_hold_body},
      {"posHeld", pos_held_body},
      {"posDropHeld", pos_drop_held_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
