// The checks that need the book or new ids, then the one write of set-up.
#include "db/books/setup/company_setup.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/rules/save_rule.hpp"
#include "db/books/setup/setup_input.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditCompanySetup{"company.setup", kAuditOpen};

inline constexpr std::string_view kAlreadySetUp = "This database already has a company";
inline constexpr std::string_view kEnterAccountCode = "Enter an account code";
inline constexpr std::string_view kEnterAccountName = "Enter an account name";
inline constexpr std::string_view kCodesMustDiffer = "Account codes must be unique";
inline constexpr std::string_view kParentNotFound = "Parent account not found";
// These limits count bytes, not characters, so text in a multi-byte script reaches them sooner. A
// code of 33 bytes is refused.
inline constexpr std::size_t kMaxAccountCodeBytes = 32;
inline constexpr std::size_t kMaxAccountNameBytes = 256;
inline constexpr std::size_t kMaxTaxTagBytes = 256;

// The template's accounts with their new ids: ids in template order, and the id
// of each code (codes compared byte for byte, as sent).
struct ChartPlan {
  // ids[i] belongs to accounts[i]; insert_accounts relies on the two staying in step.
  std::vector<std::string> ids;
  // std::less<> lets id_of search with a string_view without building a string first.
  std::map<std::string, std::string, std::less<>> id_by_code;

  // Gives null for a code outside the template. The pointer leads into the map, so it must not
  // outlive the plan.
  const std::string* id_of(std::string_view code) const {
    const auto found = id_by_code.find(code);
    return found == id_by_code.end() ? nullptr : &found->second;
  }
};

// Gives out every id before the first row is written. That is what lets a parent or a rule name an
// account by code wherever it stands in the list. Blank, overlong and repeated codes are also
// refused here, ahead of the inserts.
core::Result<ChartPlan> plan_chart(BooksContext& books, std::span<const AccountTemplate> accounts) {
  ChartPlan plan;
  plan.ids.reserve(accounts.size());
  for (const AccountTemplate& account : accounts) {
    TAVORO_TRY(check_required_text(account.code, kMaxAccountCodeBytes, kEnterAccountCode));
    TAVORO_TRY(check_required_text(account.name, kMaxAccountNameBytes, kEnterAccountName));
    if (account.tax_tag) TAVORO_TRY(check_text_limit(*account.tax_tag, kMaxTaxTagBytes));
    std::string id = TAVORO_TRY(new_id(books));
    // emplace leaves an existing entry alone and reports false, which is how a repeated code is
    // noticed. "1000" and "1000 " are different keys, so both are accepted.
    if (!plan.id_by_code.emplace(account.code, id).second) {
      return std::unexpected(core::invalid_input(kCodesMustDiffer));
    }
    // The map took its own copy above, so the id can be moved now; moving it earlier would leave
    // the map with an emptied string.
    plan.ids.push_back(std::move(id));
  }
  return plan;
}

core::Status insert_accounts(BooksContext& books, std::span<const AccountTemplate> accounts,
                             const ChartPlan& plan) {
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const AccountTemplate& account = accounts[i];
    // Left untouched, this value is stored as NULL, which marks an account without a parent. The
    // role below works the same way.
    SqlValue parent_id;
    if (account.parent) {
      const std::string* id = plan.id_of(*account.parent);
      // Accounts earlier in the list are already inserted when this is found, so the refusal
      // depends on the surrounding transaction to undo them.
      if (id == nullptr) return std::unexpected(core::invalid_input(kParentNotFound));
      parent_id = *id;
    }
    SqlValue role;
    if (account.role) role = std::string(core::account_role_word(*account.role));
    TAVORO_TRY(
        sql_execute(books.connection,
                    "INSERT INTO accounts(id,code,name,type,parent_id,role,tax_tag,archived) "
                    "VALUES(?,?,?,?,?,?,?,?)",
                    {plan.ids[i], account.code, account.name,
                     std::string(core::account_type_word(account.type)), parent_id, role,
                     sql_optional_text(account.tax_tag), std::int64_t{0}}));
  }
  return {};
}

// A rule naming a code that is not in the template is left out without a word:
// packs may carry rules for accounts a trimmed template dropped.
core::Status insert_rules(BooksContext& books, std::span<const CategoryRule> rules,
                          const ChartPlan& plan) {
  for (const CategoryRule& rule : rules) {
    // A target given by id is not looked up in the plan. If it names no account, the write fails
    // when the deferred foreign keys are checked.
    if (const auto* by_id = std::get_if<AccountIdTarget>(&rule.target)) {
      TAVORO_TRY(save_rule(books, rule, by_id->account_id));
      continue;
    }
    const std::string* id = plan.id_of(std::get<AccountCodeTarget>(rule.target).account_code);
    if (id != nullptr) TAVORO_TRY(save_rule(books, rule, *id));
  }
  return {};
}

// Each role held in the template, mapped to the lowest-coded account holding it.
core::Json default_roles(std::span<const AccountTemplate> accounts, const ChartPlan& plan) {
  std::map<core::AccountRole, const AccountTemplate*> holders;
  for (const AccountTemplate& account : accounts) {
    if (!account.role) continue;
    // The reference points into the map, so assigning to it updates the entry. A role seen for the
    // first time starts as a null pointer.
    const AccountTemplate*& holder = holders[*account.role];
    // Codes compare as text, not as numbers: "1010" comes before "1020", but "1000" also comes
    // before "900". Codes are unique by now, so there are no ties.
    if (holder == nullptr || account.code < holder->code) holder = &account;
  }
  core::Json roles = core::Json::object();
  for (const auto& [role, holder] : holders) {
    // The pointer needs no null check because each holder comes from the same accounts the plan
    // was built from. Passing a plan made from another list would break that.
    roles[std::string(core::account_role_word(role))] = *plan.id_of(holder->code);
  }
  return roles;
}

core::Status store_company(BooksContext& books, const Company& company) {
  const std::string text = TAVORO_TRY(compact_json_text(serialize_company(company)));
  return set_meta_value(books, kCompanyMetaKey, text);
}

core::Status store_lineage(BooksContext& books) {
  const std::string lineage = TAVORO_TRY(new_id(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO meta(key,value) VALUES('rewards.lineage',?)", {lineage}));
  return {};
}

// Has to run inside an open transaction: SQLite turns defer_foreign_keys off again at each COMMIT
// or ROLLBACK.
core::Status write_setup(BooksContext& books, const SetupInput& input, const ChartPlan& plan,
                         const Company& company) {
  // Rows may name accounts inserted later in this write; references are
  // checked once the outermost write ends.
  TAVORO_TRY(sql_execute_batch(books.connection, "PRAGMA defer_foreign_keys=ON"));
  TAVORO_TRY(insert_accounts(books, input.accounts, plan));
  TAVORO_TRY(insert_rules(books, input.rules, plan));
  TAVORO_TRY(store_company(books, company));
  TAVORO_TRY(store_lineage(books));
  const std::string roles = TAVORO_TRY(compact_json_text(default_roles(input.accounts, plan)));
  TAVORO_TRY(set_meta_value(books, kDefaultRolesMetaKey, roles));
  // The audit entry is written last, in the same transaction, so it exists only if the rows before
  // it do.
  return write_audit_log(
      books, kAuditCompanySetup,
      {{"name", company.name}, {"packId", company.pack_id}, {"startDate", input.start_date}});
}

}  // namespace

core::Result<Company> setup_company(BooksContext& books, const core::Json& argument) {
  // A second window or process may set the books up meanwhile: the check
  // that none is set up is made with the write lock held.
  Company company;
  // The body fills the outer company through the reference capture, so the values that were stored
  // are still at hand once the transaction has ended.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // This comes before the argument is read, so a book already set up gives the same answer
    // whatever is sent, even an empty object.
    const std::optional<Company> existing = TAVORO_TRY(get_company(inner));
    if (existing) return std::unexpected(core::invalid_input(kAlreadySetUp));
    const SetupInput input = TAVORO_TRY(read_setup_input(argument));
    company.name = input.name;
    company.pack_id = input.pack_id;
    company.pack_version = input.pack_version;
    company.currency = input.currency;
    company.fiscal_year_start = input.fiscal_year_start;
    company.created_at = TAVORO_TRY(clock_now_text(inner));
    company.start_date = input.start_date;
    const ChartPlan plan = TAVORO_TRY(plan_chart(inner, input.accounts));
    return write_setup(inner, input, plan, company);
  };
  // On failure the error returns here and the partly filled company is dropped.
  TAVORO_TRY(write_transaction(books, body));
  return company;
}

static core::Result<core::Json> setup_company_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  // The reply goes through the same serialize_company call that store_company uses, so the caller
  // sees the record in the form the book holds.
  const Company company = TAVORO_TRY(setup_company(books, argument_at(args, 0)));
  return serialize_company(company);
}

BindingTable company_setup_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"setupCompany", setup_company_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
