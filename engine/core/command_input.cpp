/*
 * Walks a value depth first and stops at the first date or amount member that fails.
 * check_command_input goes through arrays and objects and hands each member to check_member, which
 * judges it by name and calls back for what the member holds.
 */
#include "core/command_input.hpp"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/member_key_order.hpp"
#include "core/money.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

using core::Json;
using core::Status;

constexpr std::array<std::string_view, 3> kUncheckedMembers{"payload", "raw", "signed"};

constexpr std::array<std::string_view, 14> kDateMembers{
    "date",
    "from",
    "to",
    "today",
    "startDate",
    "endDate",
    "issueDate",
    "dueDate",
    "expiryDate",
    "invoiceDate",
    "chaseRequestedAt",
    "biiRaisedOn",
    "biiApprovedOn",
    "biiRejectedOn",
};

constexpr std::array<std::string_view, 12> kAmountMembers{
    "amount",   "unitPrice", "subtotal", "tax",      "total",        "amountPaid",
    "credited", "cost",      "price",    "unitCost", "minAbsAmount", "maxAbsAmount",
};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// A reference to an earlier step's result, filled in by the batch runner.
bool is_step_reference(const Json& value) {
  // One of the two names is enough; other members beside it do not matter.
  return value.is_object() && (value.contains("$result") || value.contains("$json"));
}

bool is_date(const Json& value) {
  return value.is_string() && core::parse_iso_date(value.get_ref<const std::string&>()).has_value();
}

Status check_member(std::string_view name, const Json& value) {
  // Must come before the name checks, or a reference standing in for a date or an amount would be
  // refused for being an object.
  if (is_one_of(kUncheckedMembers, name) || is_step_reference(value)) return {};
  if (value.is_null()) return {};
  // A value of another type fails here too, so an object under a date name is refused without
  // being walked.
  if (is_one_of(kDateMembers, name) && !is_date(value)) {
    return std::unexpected(core::invalid_date(kInvalidDateMessage));
  }
  if (is_one_of(kAmountMembers, name) && !core::read_amount(value)) {
    return std::unexpected(core::invalid_amount(kInvalidAmountMessage));
  }
  return check_command_input(value);
}

}  // namespace

// A bare string or number at the top passes, as it has no name to be judged by.
Status check_command_input(const Json& value) {
  if (value.is_array()) {
    for (const Json& item : value.get_ref<const Json::array_t&>()) {
      TAVORO_TRY(check_command_input(item));
    }
  } else if (value.is_object()) {
    const auto& members = value.get_ref<const Json::object_t&>();
    // Gives positions in the stored members sorted by key, so the error reported does not depend
    // on how the input was written.
    const MemberKeyOrder order(value);
    for (std::size_t i = 0; i < order.size(); ++i) {
      const auto& [name, member] = *(members.begin() + static_cast<std::ptrdiff_t>(order[i]));
      TAVORO_TRY(check_member(name, member));
    }
  }
  return {};
}

}  // namespace tavoro::core
