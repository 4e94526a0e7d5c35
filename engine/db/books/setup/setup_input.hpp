// The argument of company set-up: the business, its country pack, currency and
// book dates, and the pack's chart template and default rules; with every check
// that needs nothing of the book.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/account_role.hpp"
#include "core/account_type.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/books/rules/category_rule.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxSetupAccounts = 10'000;
inline constexpr std::size_t kMaxSetupRules = 10'000;

// One account of a chart template; `parent` is another template account's code.
struct AccountTemplate {
  std::string code;
  std::string name;
  core::AccountType type = core::AccountType::Asset;
  std::optional<core::AccountRole> role;
  std::optional<std::string> tax_tag;
  std::optional<std::string> parent;
};

struct SetupInput {
  std::string name;
  std::string pack_id;
  std::string pack_version;
  std::string currency;
  std::string fiscal_year_start;  // "MM-DD"
  std::string start_date;
  std::vector<AccountTemplate> accounts;
  std::vector<CategoryRule> rules;
};

// Reads and checks the argument, in this order: an object with a startDate
// member ("Choose the date your books start"); the command input check; the
// record (unknown members refused, unknown members of templates and rules
// ignored); the name ("Enter the business name"), pack id and version limits;
// the currency and year start ("Choose a valid currency and financial year
// start"); at most 10,000 accounts and rules ("Too many accounts or rules"); the
// matcher's limits on the rules. The name comes back trimmed.
core::Result<SetupInput> read_setup_input(const core::Json& argument);

}  // namespace tavoro::db
