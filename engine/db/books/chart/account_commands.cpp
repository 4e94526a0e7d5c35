// Bodies of the chart's methods.
#include "db/books/chart/account_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/named_rows.hpp"
#include "db/books/chart/account_words.hpp"
#include "db/books/chart/create_account.hpp"

namespace tavoro::db {
namespace {}  // namespace

// Ties each JSON member to its field and to the reader that checks its kind. The names are what
// callers send, so renaming one changes the interface. A member not listed here, such as
// `currency`, is refused, and so is a missing `code`; a new field of CreateAccount needs its line
// here to be accepted.
constexpr auto record_fields(core::RecordTag<CreateAccount>) {
  using R = CreateAccount;
  return core::fields(core::member<&R::code, core::as_text>("code"),
                      core::member<&R::name, core::as_text>("name"),
                      core::member<&R::type, as_account_type>("type"),
                      core::member<&R::parent_id, core::as_text>("parentId"),
                      core::member<&R::role, as_account_role>("role"),
                      core::member<&R::tax_tag, core::as_text>("taxTag"),
                      core::member<&R::archived, core::as_bool>("archived"));
}

static core::Result<core::Json> list_accounts_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  // The optional first argument narrows the list to the ids it names; a call without arguments
  // gets the whole chart.
  const std::optional<std::vector<std::string>> ids =
      TAVORO_TRY(read_named_ids(argument_at(args, 0)));
  core::Json reply = core::Json::array();
  const std::vector<Account> accounts = TAVORO_TRY(list_accounts(books, ids));
  for (const Account& account : accounts) {
    reply.push_back(serialize_account(account));
  }
  return reply;
}

static core::Result<core::Json> create_account_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  // Shape errors, such as an unknown type word, are refused here, before create_account applies
  // the rules of the chart.
  const CreateAccount input =
      TAVORO_TRY(core::read_checked_record<CreateAccount>(argument_at(args, 0)));
  const Account account = TAVORO_TRY(create_account(books, input));
  return serialize_account(account);
}

BindingTable account_bindings() {
  // Static, so the table outlives the call that hands it out.
  static constexpr MethodBinding kBindings[] = {
      {"listAccounts", list_accounts_command},
      {"createAccount", create_account_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
