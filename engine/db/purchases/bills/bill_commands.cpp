/*
 * Carries calls on bills from JSON arguments to the bill functions and back. Each handler reads
 * its arguments by position, runs one operation on the book and turns the result into JSON; the
 * first error ends the handler and is returned. The table at the end ties method names to
 * handlers.
 */
#include "db/purchases/bills/bill_commands.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/named_rows.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/sales/contacts/contacts.hpp"

namespace tavoro::db {

// listBills' optional argument: issue-date bounds; `today` is accepted and
// plays no part.
// The issue dates a list covers, and how many of its first bills to answer (a
// screen's first page; all without); or the bills of these ids alone, which a
// change reads of what it names.
struct BillListOptions {
  // Read so that callers may send it, but no list is narrowed by it.
  std::optional<std::string> today;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::uint32_t> limit;
  // Set but empty is not the same as absent: an empty list still selects by ids, and so does not
  // fall back to listing the whole book.
  std::optional<std::vector<std::string>> ids;
};

// The tag picks this overload for BillListOptions. The quoted names are the keys callers send, so
// renaming a struct member is free but renaming a key changes the method's input.
constexpr auto record_fields(core::RecordTag<BillListOptions>) {
  using R = BillListOptions;
  return core::fields(core::member<&R::today, core::as_date>("today"),
                      core::member<&R::from, core::as_date>("from"),
                      core::member<&R::to, core::as_date>("to"),
                      core::member<&R::limit, core::as_int<std::uint32_t>>("limit"),
                      core::member<&R::ids, core::as_text_list>("ids"));
}

namespace {

core::Result<core::Json> create_bill_command(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const BillInput input = TAVORO_TRY(parse_bill_input(argument_at(args, 0)));
  const Bill bill = TAVORO_TRY(create_bill(books, input));
  return serialize_bill(bill);
}

// Takes the id first and the whole bill input second. Both are parsed before the update, so
// malformed input never reaches the stored draft.
core::Result<core::Json> update_draft_bill_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const BillInput input = TAVORO_TRY(parse_bill_input(argument_at(args, 1)));
  const Bill bill = TAVORO_TRY(update_draft_bill(books, id, input));
  return serialize_bill(bill);
}

core::Result<core::Json> get_bill_command(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const Bill bill = TAVORO_TRY(get_bill(books, id));
  return serialize_bill(bill);
}

// Lists either by period and page or by ids, never by both.
core::Result<core::Json> list_bills_command(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  BillListOptions options;
  // With no argument the options stay empty, which lists without bounds or limit.
  if (!argument.is_null())
    options = TAVORO_TRY(core::read_checked_record<BillListOptions>(argument));
  // Takes the optional by reference on purpose: the view it returns points into the string held by
  // options, which outlives the list call. A copy taken as the parameter would leave the view
  // dangling.
  const auto bound = [](const std::optional<std::string>& date) {
    return date ? std::optional<std::string_view>(*date) : std::nullopt;
  };
  // Ids given together with from, to or limit are refused here, before the book is read. The today
  // option is not counted, so ids with today pass.
  TAVORO_TRY(require_ids_alone(options.ids, options.from || options.to || options.limit, "bills",
                               "a period or a page"));
  std::vector<Bill> bills;
  if (options.ids) {
    bills = TAVORO_TRY(list_bills_of_ids(books, *options.ids));
  } else {
    // Either bound may be missing, which leaves that side of the period open.
    bills = TAVORO_TRY(list_bills(books, bound(options.from), bound(options.to), options.limit));
  }
  core::Json list = core::Json::array();
  for (const Bill& bill : bills) {
    // One bill that fails to serialize fails the whole list, so a caller does not get a list with
    // a gap in it.
    core::Json json = TAVORO_TRY(serialize_bill(bill));
    list.push_back(std::move(json));
  }
  return list;
}

// Answers a bare number of days and not an object.
core::Result<core::Json> supplier_terms_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::uint32_t days = TAVORO_TRY(supplier_terms_days(books, id));
  return core::Json(days);
}

// The days go through the checked count reader before anything is stored. Success is answered with
// null, so a caller that wants the terms back asks supplierTerms.
core::Result<core::Json> set_supplier_terms_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::uint32_t days = TAVORO_TRY(read_checked_count_arg(argument_at(args, 1)));
  TAVORO_TRY(set_supplier_terms(books, id, days));
  return core::Json(nullptr);
}

}  // namespace

// A new method needs its handler added here, or no name leads to it.
BindingTable bill_bindings() {
  // Static storage keeps the array alive after the function returns, which a table that refers to
  // it depends on.
  static constexpr MethodBinding kBindings[] = {
      {"createBill", create_bill_command},
      {"updateDraftBill", update_draft_bill_command},
      {"getBill", get_bill_command},
      {"listBills", list_bills_command},
      {"supplierTerms", supplier_terms_command},
      {"setSupplierTerms", set_supplier_terms_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
