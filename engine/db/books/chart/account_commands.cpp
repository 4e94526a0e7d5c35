// Bodies of the chart's methods.
#include "db/books/chart/account_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/arg_record.hpp"
#include "db/books/chart/create_account.hpp"
#include "db/command_group.hpp"

namespace tavoro::db {
namespace {

core::Result<core::AccountType> account_type_from_word(std::string_view word) {
  const std::optional<core::AccountType> type = core::parse_account_type(word);
  if (!type) return std::unexpected(core::invalid_input(core::kCheckFields));
  return *type;
}

core::Result<core::AccountRole> account_role_from_word(std::string_view word) {
  const std::optional<core::AccountRole> role = core::parse_account_role(word);
  if (!role) return std::unexpected(core::invalid_input(core::kCheckFields));
  return *role;
}

}  // namespace

constexpr auto record_fields(RecordTag<CreateAccount>) {
  using R = CreateAccount;
  return fields(member<&R::code, as_text>("code"), member<&R::name, as_text>("name"),
                member<&R::type, as_enum<account_type_from_word>>("type"),
                member<&R::parent_id, as_text>("parentId"),
                member<&R::role, as_enum<account_role_from_word>>("role"),
                member<&R::tax_tag, as_text>("taxTag"), member<&R::archived, as_bool>("archived"));
}

core::Result<core::Json> list_accounts_command(BooksContext& books, std::string_view,
                                               std::span<const core::Json>) {
  core::Json reply = core::Json::array();
  for (const Account& account : TAVORO_TRY(list_accounts(books))) {
    reply.push_back(serialize_account(account));
  }
  return reply;
}

core::Result<core::Json> create_account_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const CreateAccount input = TAVORO_TRY(read_checked_record<CreateAccount>(argument_at(args, 0)));
  return serialize_account(TAVORO_TRY(create_account(books, input)));
}

}  // namespace tavoro::db
