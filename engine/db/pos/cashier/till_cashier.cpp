// Who is switched in on each till hand, and the three methods that show a
// till, switch a person in and lock the till again. A device has one cashier
// whatever till name it works under; a signed-in member switches in on a hand
// of their own.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/pos/cashier/cashier_commands.hpp"
#include "db/pos/pos.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditPosCashierSwitched{"pos.cashier_switched", kAuditOpen};
const AuditAction kAuditPosTillLocked{"pos.till_locked", kAuditOpen};

// The acting name when PINs are off and nobody is signed in.
constexpr std::string_view kDeviceOwnerName = "Owner";

struct PosSwitchInput {
  std::string till;
  std::string staff_id;
  std::string pin;
};

// Maps the JSON keys to the fields for read_checked_record. An input lacking one of them, such as
// the pin, is refused before any PIN is checked.
constexpr auto record_fields(core::RecordTag<PosSwitchInput>) {
  using R = PosSwitchInput;
  return core::list_fields(core::member<&R::till, core::as_text>("till"),
                           core::member<&R::staff_id, core::as_text>("staffId"),
                           core::member<&R::pin, core::as_text>("pin"));
}

core::Json serialize_till_cashier(std::string_view staff_id, std::string_view name, TillRole role,
                                  std::string_view since) {
  return core::Json{
      {"staffId", staff_id}, {"name", name}, {"tillRole", till_role_word(role)}, {"since", since}};
}

// With PINs off the cashier is null without a look at the table, so a row left from earlier does
// not show. The staff list is filled either way.
core::Result<core::Json> pos_till_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  const std::string text = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  // The name is checked but plays no part in the lookup: the cashier is found by the caller's
  // hand, so any valid name shows the same person.
  TAVORO_TRY(valid_till_name(text));
  const bool pins_on = TAVORO_TRY(till_pins_on(books));
  core::Json cashier = nullptr;
  if (pins_on) {
    const std::optional<TillHandCashier> current = TAVORO_TRY(current_till_cashier(books));
    if (current) {
      cashier =
          serialize_till_cashier(current->staff_id, current->name, current->role, current->since);
    }
  }
  const std::vector<StaffPinRow> people = TAVORO_TRY(list_staff_pins(books));
  core::Json staff = core::Json::array();
  for (const StaffPinRow& person : people) {
    if (person.active) staff.push_back(serialize_staff_pin(person));
  }
  return core::Json{{"pinsOn", pins_on}, {"cashier", std::move(cashier)}, {"staff", staff}};
}

// Everything that can refuse the caller (fields, till name, PIN) comes before the write, so a
// failed switch leaves the present cashier in place. The row and its audit entry share one
// transaction.
core::Result<core::Json> pos_switch_cashier_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const PosSwitchInput input =
      TAVORO_TRY(core::read_checked_record<PosSwitchInput>(argument_at(args, 0)));
  // The returned form is the one to store, not the input: " Back " is kept as "Back".
  const std::string till = TAVORO_TRY(valid_till_name(input.till));
  // Checked before the write opens, so its counters are written at once.
  const StaffPinRow person =
      TAVORO_TRY(verify_staff_pin(books, PinProof{.staff_id = input.staff_id, .pin = input.pin}));
  const std::string since = TAVORO_TRY(clock_now_text(books));
  const std::string hand = till_hand(books);
  TAVORO_TRY(write_transaction(books, [&](BooksContext& c) -> core::Status {
    // The hand is the conflict key, so a hand has at most one row. When m1 follows c1 on the same
    // device, the row is overwritten with the new till, person and time, and no lock is needed in
    // between.
    TAVORO_TRY(sql_execute(c.connection,
                           "INSERT INTO pos_till_cashier(hand,till,staff_id,since) VALUES(?,?,?,?) "
                           "ON CONFLICT(hand) DO UPDATE SET till=excluded.till,"
                           "staff_id=excluded.staff_id,since=excluded.since",
                           {hand, till, person.id, since}));
    // Must be alive when the audit entry is written: it makes the entry name the person switching
    // in, for example till:c1, instead of the session's actor. It ends as the lambda returns.
    const TillCashierScope named(
        c, ActingHand{.name = person.name, .staff_id = person.id, .role = person.role});
    return write_audit_log(c, kAuditPosCashierSwitched, core::Json{{"till", till}});
  }));
  return serialize_till_cashier(person.id, person.name, person.role, since);
}

// Deletes by hand, so the till name given need not be the one used to switch in; it goes only into
// the audit detail.
core::Result<core::Json> pos_lock_till_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const std::string text = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  const std::string till = TAVORO_TRY(valid_till_name(text));
  const std::string hand = till_hand(books);
  TAVORO_TRY(write_transaction(books, [&](BooksContext& c) -> core::Status {
    const std::int64_t removed =
        TAVORO_TRY(sql_execute(c.connection, "DELETE FROM pos_till_cashier WHERE hand=?", {hand}));
    // Nobody was switched in: locking again still succeeds with null but adds no second audit
    // entry.
    if (removed == 0) return {};
    return write_audit_log(c, kAuditPosTillLocked, core::Json{{"till", till}});
  }));
  return core::Json(nullptr);
}

}  // namespace

// The key of the cashier row. No actor, or an assistant acting under the device owner's id, shares
// the one "device" hand; both conditions must hold for the assistant. Anyone else gets "member:"
// and their id, so an actor with id u7 has the hand "member:u7" and never displaces the device's
// cashier.
std::string till_hand(const BooksContext& books) {
  const std::optional<core::Actor>& actor = books.session_actor;
  if (!actor ||
      (actor->via.kind == core::ActorViaKind::Assistant && actor->id == core::kDeviceOwnerId)) {
    return "device";
  }
  return "member:" + actor->id;
}

// The join demands an active staff row, so a person made inactive reads as nobody at once,
// although their cashier row stays. Name and role come from the staff row at each call, so a
// changed role applies without switching in again.
core::Result<std::optional<TillHandCashier>> current_till_cashier(BooksContext& books) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT c.staff_id,c.since,s.name,s.till_role FROM pos_till_cashier c "
                      "JOIN staff_pins s ON s.id=c.staff_id AND s.active=1 WHERE c.hand=?",
                      {till_hand(books)}));
  if (!row) return std::nullopt;
  TillHandCashier cashier;
  cashier.staff_id = TAVORO_TRY(row_str(*row, "staff_id"));
  cashier.since = TAVORO_TRY(row_str(*row, "since"));
  cashier.name = TAVORO_TRY(row_str(*row, "name"));
  cashier.role = TAVORO_TRY(row_word<TillRole>(*row, "till_role", kTillRoleWords));
  return cashier;
}

// Three outcomes: with PINs off, a name with no staff id or role, which till_discount_limit takes
// as no cap by role; with PINs on, the person switched in; with PINs on and nobody there, the
// till_locked error, which posDiscountLimit turns into a limit of 0.
core::Result<ActingHand> acting_hand(BooksContext& books) {
  const bool pins_on = TAVORO_TRY(till_pins_on(books));
  if (!pins_on) {
    return ActingHand{
        .name = books.session_actor ? books.session_actor->name : std::string(kDeviceOwnerName),
        .staff_id = std::nullopt,
        .role = std::nullopt};
  }
  const std::optional<TillHandCashier> cashier = TAVORO_TRY(current_till_cashier(books));
  if (!cashier) return std::unexpected(core::till_locked());
  return ActingHand{.name = cashier->name, .staff_id = cashier->staff_id, .role = cashier->role};
}

// A hand without a staff id or role, as acting_hand gives with PINs off, is recorded with an empty
// id and as Cashier, the role with the lower discount cap.
TillCashierScope::TillCashierScope(BooksContext& books, const ActingHand& hand) : books_(books) {
  set_till_cashier(books_, TillCashier{.staff_id = hand.staff_id.value_or(std::string()),
                                       .name = hand.name,
                                       .role = hand.role.value_or(TillRole::Cashier)});
}

// Clears the cashier and does not restore an earlier one, so scopes on the same books must not be
// nested: the inner one would end the outer one's naming.
TillCashierScope::~TillCashierScope() {
  set_till_cashier(books_, std::nullopt);
}

// Goes by till name, not by hand, so it signs out every hand whose latest switch named this till.
// The match is exact, so pass the name as it was stored, without outer spaces. No row matching is
// success, and no audit entry is written here.
core::Status sign_out_till(BooksContext& books, std::string_view till) {
  TAVORO_TRY(sql_execute(books.connection, "DELETE FROM pos_till_cashier WHERE till=?",
                         {std::string(till)}));
  return {};
}

BindingTable till_cashier_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"posTill", pos_till_body},
      {"posSwitchCashier", pos_switch_cashier_body},
      {"posLockTill", pos_lock_till_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
