// Discount limits by role, in basis points of a line amount, and the till's
// limit for whoever is acting: a cashier is held to the Sales limit and a
// manager to the Owner limit, whatever the signed-in actor may do alone.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/pos/cashier/cashier_commands.hpp"
#include "db/pos/pos.hpp"

namespace tavoro::db {
namespace {

struct RoleLimit {
  std::string_view role;
  std::int64_t bps;
};

constexpr RoleLimit kRoleLimits[] = {
    {"Owner", kFullDiscountBps},
    {"Admin", kFullDiscountBps},
    {"Accountant", kFullDiscountBps},
    {"Sales", kSalesDiscountBps},
    {"Approver", 0},
    {"Viewer", 0},
};

bool holds_grant(const core::Actor& actor, std::string_view grant) {
  return std::ranges::find(actor.permissions, grant) != actor.permissions.end();
}

core::Result<core::Json> pos_discount_limit_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::optional<std::string> till = TAVORO_TRY(parse_optional_text_arg(argument_at(args, 0)));
  if (!till) return core::Json(actor_discount_limit(books.session_actor));
  TAVORO_TRY(valid_till_name(*till));
  const core::Result<ActingHand> hand = acting_hand(books);
  if (!hand) {
    if (hand.error() == core::till_locked()) return core::Json(0);
    return std::unexpected(hand.error());
  }
  return core::Json(till_discount_limit(books, hand->role));
}

}  // namespace

std::int64_t actor_discount_limit(const std::optional<core::Actor>& actor) {
  if (!actor) return kFullDiscountBps;
  if (actor->role) {
    for (const RoleLimit& row : kRoleLimits) {
      if (row.role == *actor->role) return row.bps;
    }
  }
  if (holds_grant(*actor, "settings.edit")) return kFullDiscountBps;
  if (holds_grant(*actor, "sales.edit")) return kSalesDiscountBps;
  return 0;
}

std::int64_t till_discount_limit(const BooksContext& books, std::optional<TillRole> role) {
  const std::int64_t limit = actor_discount_limit(books.session_actor);
  if (!role) return limit;
  return std::min(limit, *role == TillRole::Cashier ? kSalesDiscountBps : kFullDiscountBps);
}

BindingTable discount_limit_bindings() {
  static constexpr MethodBinding kBindings[] = {{"posDiscountLimit", pos_discount_limit_body}};
  return kBindings;
}

}  // namespace tavoro::db
