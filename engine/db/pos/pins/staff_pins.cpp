// The till's staff: the PIN rules, the reads of staff_pins, and the methods
// that list people (staffPins) and save one (saveStaffPin). Once a manager PIN
// exists the device owner needs a manager's PIN to change PINs, and the book
// always keeps one active manager while PINs are on, so the till can never be
// left with nobody able to approve.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/pos/pins/pin_commands.hpp"
#include "db/pos/pins/pin_hash.hpp"
#include "db/pos/pos.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditPosPinSaved{"pos.pin_saved", kAuditOpen};

constexpr std::size_t kMaxStaffNameBytes = 80;
constexpr std::size_t kFewestPinDigits = 4;
constexpr std::size_t kMostPinDigits = 6;
constexpr std::size_t kManagerPinDigits = 6;

constexpr auto as_till_role = core::as_word<TillRole, kTillRoleWords>;

// What a save may leave out. Without a pin the stored hash stays. Without active the person is
// saved as active, so renaming an inactive person without sending active: false switches them on
// again.
struct StaffPinInput {
  std::string id;
  std::string name;
  TillRole role = TillRole::Cashier;
  std::optional<std::string> pin;
  std::optional<bool> active;
  std::optional<PinProof> manager;
};

// The order here is part of the interface: the input may also come as a plain list, read by
// position. Moving a member would change the meaning of such lists.
constexpr auto record_fields(core::RecordTag<StaffPinInput>) {
  using R = StaffPinInput;
  return core::list_fields(
      core::member<&R::id, core::as_text>("id"), core::member<&R::name, core::as_text>("name"),
      core::member<&R::role, as_till_role>("tillRole"), core::member<&R::pin, core::as_text>("pin"),
      core::member<&R::active, core::as_bool>("active"),
      core::member<&R::manager, core::as_record<PinProof>>("manager"));
}

core::Result<StaffPinRow> read_staff_pin_row(const RowMap& row) {
  StaffPinRow person;
  person.id = TAVORO_TRY(row_str(row, "id"));
  person.name = TAVORO_TRY(row_str(row, "name"));
  person.role = TAVORO_TRY(row_word<TillRole>(row, "till_role", kTillRoleWords));
  const std::int64_t active = TAVORO_TRY(row_int(row, "active"));
  // Only the value 1 means active; any other number reads as inactive.
  person.active = active == 1;
  person.updated_at = TAVORO_TRY(row_str(row, "updated_at"));
  person.pin_hash = TAVORO_TRY(row_str(row, "pin_hash"));
  return person;
}

// The query must select something that is never NULL, such as the constant 1, because an empty
// value is taken to mean that no row was found.
core::Result<bool> finds_row(BooksContext& books, std::string_view sql) {
  const SqlValue found = TAVORO_TRY(query_scalar(books.connection, sql));
  return !std::holds_alternative<std::monostate>(found);
}

// 4 to 6 ASCII digits, 6 for a manager, and no run: digits that all step by
// the same -1, 0 or +1 (1111, 1234, 987654). A step that wraps from 9 to 0 is
// no run.
core::Status check_new_pin(std::string_view pin, TillRole role) {
  // The length is tested first, and the early return below it makes the later reads of pin[0] and
  // pin[1] valid.
  const bool digits = pin.size() >= kFewestPinDigits && pin.size() <= kMostPinDigits &&
                      std::ranges::all_of(pin, is_ascii_digit);
  if (!digits) return std::unexpected(core::invalid_input("A PIN is 4 to 6 digits"));
  if (role == TillRole::Manager && pin.size() != kManagerPinDigits) {
    return std::unexpected(core::invalid_input("A manager's PIN is 6 digits"));
  }
  // The first step is the pattern the rest must follow. 1212 steps +1, -1, +1 and passes; 8901
  // steps +1, -9, +1 and passes; 2468 keeps one step, but it is +2, so the range test below lets
  // it through.
  const int step = pin[1] - pin[0];
  bool same_steps = true;
  for (std::size_t i = 1; i < pin.size(); ++i)
    same_steps = same_steps && pin[i] - pin[i - 1] == step;
  if (same_steps && step >= -1 && step <= 1) {
    return std::unexpected(core::invalid_input("Choose a PIN that isn't a run like 1111 or 1234"));
  }
  return {};
}

// The arguments are left unread, so a malformed list of them cannot make this method fail.
core::Result<core::Json> staff_pins_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json>) {
  const std::vector<StaffPinRow> people = TAVORO_TRY(list_staff_pins(books));
  core::Json out = core::Json::array();
  for (const StaffPinRow& person : people) out.push_back(serialize_staff_pin(person));
  return out;
}

core::Result<core::Json> save_staff_pin_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const StaffPinInput input =
      TAVORO_TRY(core::read_checked_record<StaffPinInput>(argument_at(args, 0)));
  // Trimming comes before both checks, so blanks around a name do not count towards the limit and
  // a name of blanks alone is refused as empty.
  const std::string name(trim_white_space(input.name));
  TAVORO_TRY(check_text_limit(name, kMaxStaffNameBytes));
  if (name.empty()) return std::unexpected(core::invalid_input("Enter the person's name"));

  StaffPinRow saved;
  // Every check reads the book inside the write, so the person, the managers
  // left and the approving manager are those the save is made against. A wrong
  // manager PIN still counts after the write rolls back.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& c) -> core::Status {
    const std::optional<StaffPinRow> current = TAVORO_TRY(get_staff_pin(c, input.id));
    // False for a new person, since there is no earlier role to differ from.
    const bool role_changes = current && current->role != input.role;
    if (!input.pin) {
      if (!current) return std::unexpected(core::invalid_input("Choose a PIN of 4 to 6 digits"));
      // The stored hash does not tell how many digits its PIN had, so a promotion needs a new PIN
      // that can be checked for 6 digits. Going from manager to cashier needs none, as 6 digits
      // are allowed there too.
      if (role_changes && input.role == TillRole::Manager) {
        return std::unexpected(core::invalid_input("Choose a 6-digit PIN for a manager"));
      }
    } else {
      TAVORO_TRY(check_new_pin(*input.pin, input.role));
    }

    // A signed-in member's team.manage grant is their gate; the device owner,
    // whoever is at the keyboard, needs a manager's PIN once one exists.
    if (!c.session_actor) {
      // With no active manager there is nobody who could approve, which is how the first manager
      // gets saved without a proof.
      const bool approval_needed = TAVORO_TRY(manager_pin_exists(c));
      if (approval_needed) {
        if (!input.manager) return std::unexpected(core::manager_pin_required());
        // This runs before the row is changed, so managers who replace their own PIN or switch
        // themselves off prove it with the PIN they have now. A cashier's right PIN is refused
        // here for the role.
        TAVORO_TRY(verify_manager_pin(c, *input.manager));
      }
    }

    // The update below overwrites every column but the id, so the old hash has to be carried along
    // when no new PIN came.
    std::string pin_hash = current ? current->pin_hash : std::string();
    if (input.pin) {
      // A fresh id for each new PIN gives a new salt, so saving the same PIN again still changes
      // the hash.
      const std::string fresh = TAVORO_TRY(new_id(c));
      pin_hash = hash_staff_pin(*input.pin, fresh, input.id);
    }
    const std::string updated_at = TAVORO_TRY(clock_now_text(c));
    const bool active = input.active.value_or(true);
    TAVORO_TRY(sql_execute(
        c.connection,
        "INSERT INTO staff_pins(id,name,till_role,pin_hash,active,updated_at) "
        "VALUES(?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET name=excluded.name,"
        "till_role=excluded.till_role,pin_hash=excluded.pin_hash,active=excluded.active,"
        "updated_at=excluded.updated_at",
        {input.id, name, std::string(till_role_word(input.role)), pin_hash,
         std::int64_t{active ? 1 : 0}, updated_at}));
    // Asked after the row is written, so both answers describe the book as this save would leave
    // it. Returning the error rolls the row back. A cashier saved into an empty book is refused
    // here, as is switching off the only manager while a cashier is active.
    const bool pins_on = TAVORO_TRY(till_pins_on(c));
    const bool manager_left = TAVORO_TRY(manager_pin_exists(c));
    if (pins_on && !manager_left) {
      return std::unexpected(
          core::invalid_input("Keep at least one manager PIN while till PINs are on"));
    }
    // A person who is switched off, gets a new PIN or changes role is also switched out of the
    // tills and has to enter a PIN again. A plain rename leaves them in.
    if (!active || input.pin || role_changes) {
      TAVORO_TRY(
          sql_execute(c.connection, "DELETE FROM pos_till_cashier WHERE staff_id=?", {input.id}));
    }
    // The detail says whether a PIN was given, but holds neither the PIN nor its hash.
    TAVORO_TRY(write_audit_log(c, kAuditPosPinSaved,
                               core::Json{{"staffId", input.id},
                                          {"name", name},
                                          {"tillRole", till_role_word(input.role)},
                                          {"active", active},
                                          {"pinChanged", input.pin.has_value()}}));
    // The answer is built from the row as stored, not from the input, so it shows what a later
    // staffPins call would list.
    const std::optional<StaffPinRow> read_back = TAVORO_TRY(get_staff_pin(c, input.id));
    if (!read_back) return std::unexpected(core::storage_error());
    saved = *read_back;
    return {};
  }));
  return serialize_staff_pin(saved);
}

constexpr MethodBinding kPinBindings[] = {
    {"staffPins", staff_pins_body},
    {"saveStaffPin", save_staff_pin_body},
};

}  // namespace

// Leaves out pin_hash, which the row carries. Both methods answer through this function, so the
// hash stays out of their replies.
core::Json serialize_staff_pin(const StaffPinRow& row) {
  return core::Json{{"id", row.id},
                    {"name", row.name},
                    {"tillRole", till_role_word(row.role)},
                    {"active", row.active},
                    {"updatedAt", row.updated_at}};
}

core::Result<bool> any_active_staff_pin(BooksContext& books) {
  return finds_row(books, "SELECT 1 FROM staff_pins WHERE active=1 LIMIT 1");
}

// An inactive manager does not count. saveStaffPin asks this twice: before the write to see if
// approval is needed, and after it to see if a manager is left.
core::Result<bool> manager_pin_exists(BooksContext& books) {
  return finds_row(books,
                   "SELECT 1 FROM staff_pins WHERE active=1 AND till_role='manager' LIMIT 1");
}

// An unknown id is an empty optional, not an error. Inactive people are returned as well, so a
// caller that needs an active one must look at the flag, as verify_staff_pin does.
core::Result<std::optional<StaffPinRow>> get_staff_pin(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM staff_pins WHERE id=?", {std::string(id)}));
  if (!row) return std::nullopt;
  StaffPinRow person = TAVORO_TRY(read_staff_pin_row(*row));
  return person;
}

// Active people come first, then names without regard to ASCII case, and the id settles equal
// names so the order is stable. One row that cannot be read fails the whole list.
core::Result<std::vector<StaffPinRow>> list_staff_pins(BooksContext& books) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT * FROM staff_pins ORDER BY active DESC, name COLLATE NOCASE, id"));
  std::vector<StaffPinRow> people;
  for (const RowMap& row : rows) {
    StaffPinRow person = TAVORO_TRY(read_staff_pin_row(row));
    people.push_back(std::move(person));
  }
  return people;
}

BindingTable staff_pin_bindings() {
  return kPinBindings;
}

}  // namespace tavoro::db
