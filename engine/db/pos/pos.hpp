// The till's people: staff PINs with their hashing and the wrong-PIN guard, who
// is switched in on each till hand, the acting hand every till write records,
// discount limits, and the till-name rule. Also what dispatch and the sales
// domain read of the till (the till lock's reads, the branch of a till and of
// its documents, whether an invoice is a till sale). The session, sale and
// return tables those reads look at belong to the till's operations above the
// books (db/pos_ops); this layer only reads them. The till's session state is
// declared beside it (pos_session.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/actor.hpp"
#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/pos/pos_session.hpp"

namespace tavoro::db {

// The methods of the till's people: staffPins, saveStaffPin, posTill,
// posSwitchCashier, posLockTill and posDiscountLimit.
std::span<const BindingTable> pos_bindings();

// ---- till names ------------------------------------------------------------------

inline constexpr std::size_t kMaxTillNameBytes = 80;

// The trimmed name, 1 to 80 bytes without a control character (U+0000-U+001F,
// U+007F-U+009F); else INVALID_INPUT "Name the till in 1 to 80 characters".
core::Result<std::string> valid_till_name(std::string_view text);

// ---- staff PINs ------------------------------------------------------------------

// The till roles' words in TillRole's order.
inline constexpr std::array<std::string_view, 2> kTillRoleWords = {"cashier", "manager"};

inline std::string_view till_role_word(TillRole role) {
  return kTillRoleWords[static_cast<std::size_t>(role)];
}

// A typed staff PIN offered as proof: {staffId, pin}, or a two-element array.
struct PinProof {
  std::string staff_id;
  std::string pin;
};

constexpr auto record_fields(core::RecordTag<PinProof>) {
  return core::list_fields(core::member<&PinProof::staff_id, core::as_text>("staffId"),
                           core::member<&PinProof::pin, core::as_text>("pin"));
}

// One row of staff_pins. The hash never leaves the engine.
struct StaffPinRow {
  std::string id;
  std::string name;
  TillRole role = TillRole::Cashier;
  bool active = true;
  std::string updated_at;
  std::string pin_hash;
};

// {id, name, tillRole, active, updatedAt}: never the hash.
core::Json serialize_staff_pin(const StaffPinRow& row);

// Whether a staff PIN is active: while one is, till PINs are on (the till lock
// holds and till writes need a cashier switched in).
core::Result<bool> any_active_staff_pin(BooksContext& books);
inline core::Result<bool> till_pins_on(BooksContext& books) {
  return any_active_staff_pin(books);
}
core::Result<bool> manager_pin_exists(BooksContext& books);

// The person's row, active or not; none when there is none.
core::Result<std::optional<StaffPinRow>> get_staff_pin(BooksContext& books, std::string_view id);

// Every person: active first, then by name without regard to letter case, then id.
core::Result<std::vector<StaffPinRow>> list_staff_pins(BooksContext& books);

// Checks a typed PIN against the person's hash under the wrong-PIN guard of the
// person and of the hand that typed it: PIN_LOCKED (a scope locked, or locked by
// this fifth wrong PIN), PIN_WRONG, or NOT_FOUND "That person has no till PIN."
// for nobody or an inactive person. The counters it writes outlive a rollback
// of a write open around it.
core::Result<StaffPinRow> verify_staff_pin(BooksContext& books, const PinProof& proof);

// verify_staff_pin, then the person must be a manager, else MANAGER_PIN_REQUIRED.
core::Result<StaffPinRow> verify_manager_pin(BooksContext& books, const PinProof& proof);

// ---- till hands and cashiers ------------------------------------------------------

// "device" with no session actor or when the assistant acts for the device owner,
// else "member:" followed by the actor's id.
std::string till_hand(const BooksContext& books);

// The cashier switched in on this till hand.
struct TillHandCashier {
  std::string staff_id;
  std::string since;
  std::string name;
  TillRole role = TillRole::Cashier;
};

// The active person switched in on this till hand, or none (someone made
// inactive since counts as nobody). A stored role other than cashier or manager
// is STORAGE_ERROR.
core::Result<std::optional<TillHandCashier>> current_till_cashier(BooksContext& books);

// Who a till write records: the switched-in cashier with their staff id and
// till role while PINs are on; with PINs off the acting principal's name
// ("Owner" on the desktop), no staff id and no till role.
struct ActingHand {
  std::string name;
  std::optional<std::string> staff_id;
  std::optional<TillRole> role;
};

// The acting hand; TILL_LOCKED while PINs are on and nobody is switched in.
core::Result<ActingHand> acting_hand(BooksContext& books);

// Puts the acting hand into the till cashier slot that audit rows read, and
// takes it out again when it goes out of scope, on success and failure alike.
class TillCashierScope {
 public:
  TillCashierScope(BooksContext& books, const ActingHand& hand);
  ~TillCashierScope();
  TillCashierScope(const TillCashierScope&) = delete;
  TillCashierScope& operator=(const TillCashierScope&) = delete;

 private:
  BooksContext& books_;
};

// Switches every hand working under the till name out (a session close).
core::Status sign_out_till(BooksContext& books, std::string_view till);

// ---- discount limits (basis points of a line amount) ------------------------------

inline constexpr std::int64_t kFullDiscountBps = 10'000;
inline constexpr std::int64_t kSalesDiscountBps = 1'000;

// The limit of the actor's role; 10,000 with no actor (the device owner).
std::int64_t actor_discount_limit(const std::optional<core::Actor>& actor);

// The signed-in actor's limit, capped for a cashier at the Sales limit and for a
// manager at the Owner limit; with no till role the actor's limit.
std::int64_t till_discount_limit(const BooksContext& books, std::optional<TillRole> role);

// ---- what dispatch and sales read of the till's documents -------------------------

// Whether the till is writing the credit note of its own return, which a
// manager's PIN already approved; other writers of credit notes refuse till
// sales while PINs are active.
bool till_return_active(const BooksContext& books);

// Whether the invoice was made by a till sale.
core::Result<bool> invoice_of_till_sale(BooksContext& books, std::string_view invoice_id);

// The branch of a till's most recent session. A till with no session is told
// apart from a session without a branch.
struct TillBranch {
  bool has_session = false;
  std::optional<std::string> branch_id;
};
core::Result<TillBranch> till_branch(BooksContext& books, std::string_view till);

// Statements of one parameter, the document's id, that select its branch_id:
// of a till session, of a held sale, and of a sale (its session's branch).
// Empty while there is no such document table, which the branch scope lets
// through.
std::string_view pos_session_branch_sql();
std::string_view pos_held_branch_sql();
std::string_view pos_sale_branch_sql();

// The VAT rate in basis points of a public-surface line. Zero-rated, exempt and
// non-VAT lines are 0; reduced-rate lines are refused; standard lines need a
// VAT-registered book, and no book is VAT-registered until the tax settings land.
core::Result<std::int64_t> api_line_vat_rate(BooksContext& books, std::string_view tax_class,
                                             std::string_view date);

}  // namespace tavoro::db
