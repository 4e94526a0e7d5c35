// The checks and the insert of a new account.
#include "db/books/chart/create_account.hpp"

#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

// Rules that need no database. The money check looks at role and type together: mobileMoney on a
// liability is refused, while payables on an asset passes because payables is not a money role.
core::Status check_input(const CreateAccount& input) {
  TAVORO_TRY(check_required_text(input.code, kMaxAccountCodeBytes, "Enter an account code"));
  TAVORO_TRY(check_required_text(input.name, kMaxAccountNameBytes, "Enter an account name"));
  if (input.role && core::is_money_role(*input.role) && input.type != core::AccountType::Asset) {
    return std::unexpected(core::invalid_input("A money account must be an asset"));
  }
  return {};
}

core::Status insert_account(BooksContext& books, const Account& account) {
  // Has no filter on `archived`, so an archived account keeps its code taken. It runs inside the
  // same write transaction as the insert, leaving no gap for another write to take the code in
  // between.
  const SqlValue taken = TAVORO_TRY(
      query_scalar(books.connection, "SELECT 1 FROM accounts WHERE code=?", {account.code}));
  // monostate means that no row came back and the code is free.
  if (!std::holds_alternative<std::monostate>(taken)) {
    return std::unexpected(core::invalid_input("Account codes must be unique"));
  }
  const std::optional<std::string> role =
      account.role ? std::optional<std::string>(core::account_role_word(*account.role))
                   : std::nullopt;
  // The column holds 0 or 1, so an `archived` left out of the input is stored as 0.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO accounts(id,code,name,type,parent_id,role,tax_tag,archived) "
      "VALUES(?,?,?,?,?,?,?,?)",
      {account.id, account.code, account.name, std::string(core::account_type_word(account.type)),
       sql_optional_text(account.parent_id), sql_optional_text(role),
       sql_optional_text(account.tax_tag), std::int64_t{account.is_archived() ? 1 : 0}}));
  return {};
}

}  // namespace

core::Result<Account> create_account(BooksContext& books, const CreateAccount& input) {
  TAVORO_TRY(check_input(input));
  std::string id = TAVORO_TRY(new_id(books));
  Account account{.id = std::move(id),
                  .code = input.code,
                  .name = input.name,
                  .parent_id = input.parent_id,
                  .tax_tag = input.tax_tag,
                  .archived = input.archived,
                  .type = input.type,
                  .role = input.role};
  if (input.tax_tag) TAVORO_TRY(check_text_limit(*input.tax_tag, kMaxTaxTagBytes));
  if (input.parent_id) TAVORO_TRY(check_text_limit(*input.parent_id, kMaxParentIdBytes));
  // Holds `account` by reference, which is sound because write_transaction runs the body before
  // this function returns.
  const auto body = [&account](BooksContext& inner) { return insert_account(inner, account); };
  TAVORO_TRY(write_transaction(books, body));
  // Answers the record built above instead of reading it back, so an `archived` that was not given
  // stays absent here, though a later listing shows it as false.
  return account;
}

}  // namespace tavoro::db
