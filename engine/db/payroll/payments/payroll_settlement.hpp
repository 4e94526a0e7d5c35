// Settling in one payment, and one entry, what a payee is still owed across
// recorded runs, oldest run first; optionally from a bank statement line, which
// is then linked to the new entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {

enum class PayrollPayeeKind : std::uint8_t { Everyone, Employee, AllStatutory, Liability, Account };

struct PayrollPayee {
  PayrollPayeeKind kind = PayrollPayeeKind::Everyone;
  std::optional<std::string> employee_id{};
  std::optional<std::string> liability{};
  std::optional<std::string> account_id{};
};

struct SettlePayrollInput {
  std::optional<std::string> run_id{};
  std::optional<std::string> period{};
  PayrollPayee payee{};
  std::optional<core::Amount> amount{};
  std::optional<std::string> money_account_id{};
  std::optional<std::string> date{};
  std::optional<std::string> note{};
  std::optional<std::string> statement_line_id{};
};

struct PayrollSettlement {
  std::string entry_id{};
  core::Amount amount = 0;
  std::vector<PayrollPayment> payments{};
};

// The check-the-fields error for anything that does not read.
core::Result<SettlePayrollInput> settle_payroll_input_from_json(const core::Json& value);
core::Json payroll_payee_to_json(const PayrollPayee& payee);
core::Json payroll_settlement_to_json(const PayrollSettlement& settlement);

// settlePayroll: every check and the settlement in one write.
core::Result<PayrollSettlement> settle_payroll(BooksContext& books,
                                               const SettlePayrollInput& input);

// Linking a statement line to an entry takes the bank's matching, which sits
// above payroll: the bank installs this when its methods are gathered.
class PayrollStatementLink {
 public:
  // Links the waiting line to the entry's lines on its money account, or
  // refuses as linkStatementLine would.
  virtual core::Status link(BooksContext& books, std::string_view line_id,
                            std::string_view entry_id) const = 0;

 protected:
  PayrollStatementLink() = default;
  PayrollStatementLink(const PayrollStatementLink&) = default;
  PayrollStatementLink& operator=(const PayrollStatementLink&) = default;
  ~PayrollStatementLink() = default;
};

// Kept for the life of the process; a later install replaces it.
void install_payroll_statement_link(const PayrollStatementLink& link);

// settlePayroll.
BindingTable payroll_settlement_bindings();

}  // namespace tavoro::db
