// Pay items: what an earning or deduction is (its definition) and the item a
// line or an employee's standing list carries (a full copy of the definition
// with a rate and units, so a stored line keeps the definition it was made
// with). The book's catalogue is the fifteen built-ins merged with the saved
// definitions of payroll_pay_items.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

enum class PayItemKind : std::uint8_t { Earning, Deduction };
inline constexpr std::array<std::string_view, 2> kPayItemKindWords{"earning", "deduction"};

enum class PayItemTreatment : std::uint8_t { Ordinary, Pension, Insurance, Loan, Advance, Sacco };
inline constexpr std::array<std::string_view, 6> kPayItemTreatmentWords{
    "ordinary", "pension", "insurance", "loan", "advance", "sacco"};

struct PayItemDefinition {
  std::string id{};
  std::string name{};
  PayItemKind kind = PayItemKind::Earning;
  PayItemTreatment treatment = PayItemTreatment::Ordinary;
  bool taxable = false;
  bool pensionable = false;
  // Absent means not stated; the levy bases then take the item in.
  std::optional<bool> shif{};
  std::optional<bool> ahl{};
  std::optional<std::string> account_id{};
  bool active = true;

  bool operator==(const PayItemDefinition&) const = default;
};

struct PayrollItem {
  PayItemDefinition definition{};
  core::Amount rate = 0;          // money for one unit
  std::uint32_t units_milli = 0;  // 1000 is one unit

  bool operator==(const PayrollItem&) const = default;
};

inline constexpr std::size_t kMaxPayItemNameBytes = 128;

// Readers of a JSON value (an argument, an employee's recurringItems, a line's
// items) and of stored text (duplicate keys refused). A read failure is
// INVALID_INPUT naming the member at fault; callers reword it for their place.
core::Result<PayItemDefinition> pay_item_definition_from_json(const core::Json& value);
core::Result<PayItemDefinition> read_pay_item_definition_text(std::string_view text);
core::Result<PayrollItem> payroll_item_from_json(const core::Json& value);
core::Result<std::vector<PayrollItem>> payroll_items_from_json(const core::Json& value);

// All ten keys in order, the absent optional ones as null.
core::Json pay_item_definition_to_json(const PayItemDefinition& definition);
core::Result<std::string> write_pay_item_definition(const PayItemDefinition& definition);
core::Json payroll_item_to_json(const PayrollItem& item);

// rate x unitsMilli / 1000 rounded half up: "Enter a non-negative amount" for a
// negative rate, "Enter at most 1,000,000 units" past a million units.
core::Result<core::Amount> payroll_item_amount(const PayrollItem& item);

// The fifteen built-in definitions in catalogue order.
std::vector<PayItemDefinition> builtin_pay_items();

// The built-ins no saved row replaces, in catalogue order, then the saved
// definitions in row order. A saved row that does not read is INVALID_DATABASE.
core::Result<std::vector<PayItemDefinition>> default_pay_items(BooksContext& books);

// The name at most 128 bytes and not blank; only a deduction has a treatment
// other than ordinary.
core::Status check_pay_item(const PayItemDefinition& definition);

// The next item from `position` on whose definition id is HR-generated; moves
// `position` past it. Nothing at the end of the list.
const PayrollItem* next_hr_generated_item(std::span<const PayrollItem> items,
                                          std::size_t& position);

// The pay item methods: payrollPayItems, savePayrollPayItem.
core::Result<PayItemDefinition> save_payroll_pay_item(BooksContext& books,
                                                      const core::Json& argument);

}  // namespace tavoro::db
