// How the switch input's records are read: each by member name, or as an
// array of its members in order.
#pragma once

#include "core/arg_record.hpp"
#include "db/switching/switching.hpp"

namespace tavoro::core {

// The order of the fields is part of the format, since a record may also arrive as an array: ["k",
// null, "n", "x", 1250] puts 1250 in amount. The reconciliation reads stored balances through this
// same list, so a change here also affects runs already saved.
constexpr auto record_fields(RecordTag<db::SwitchBalanceInput>) {
  using R = db::SwitchBalanceInput;
  return list_fields(
      member<&R::source_key, as_text>("sourceKey"), member<&R::source_code, as_text>("sourceCode"),
      member<&R::source_name, as_text>("sourceName"),
      member<&R::account_id, as_identifier>("accountId"), member<&R::amount, as_amount>("amount"));
}

// The side has to be one of the listed words; "both" is refused.
constexpr auto record_fields(RecordTag<db::SwitchContactInput>) {
  using R = db::SwitchContactInput;
  return list_fields(member<&R::side, as_word<db::SwitchSide, db::kSwitchSideWords>>("side"),
                     member<&R::name, as_text>("name"), member<&R::tax_id, as_text>("taxId"),
                     member<&R::email, as_text>("email"), member<&R::phone, as_text>("phone"));
}

// Invoices and bills share this shape. The credit flag is marked optional, so inputs without it
// still read.
constexpr auto record_fields(RecordTag<db::SwitchDocumentInput>) {
  using R = db::SwitchDocumentInput;
  return list_fields(member<&R::number, as_text>("number"), member<&R::contact, as_text>("contact"),
                     member<&R::date, as_date>("date"), member<&R::due_date, as_date>("dueDate"),
                     member<&R::total, as_amount>("total"),
                     member<&R::outstanding, as_amount>("outstanding"),
                     member<&R::credit, as_bool>("credit", Presence::Optional));
}

constexpr auto record_fields(RecordTag<db::SwitchJournalLineInput>) {
  using R = db::SwitchJournalLineInput;
  return list_fields(member<&R::account_id, as_identifier>("accountId"),
                     member<&R::amount, as_amount>("amount"));
}

// Lines are records in their own right, so a bad line fails the whole journal.
constexpr auto record_fields(RecordTag<db::SwitchJournalInput>) {
  using R = db::SwitchJournalInput;
  return list_fields(member<&R::date, as_date>("date"), member<&R::memo, as_text>("memo"),
                     member<&R::lines, as_list<as_record<db::SwitchJournalLineInput>>>("lines"));
}

// The top of the input, from which the other records are reached. A list with nothing in it is
// still given as an empty array, as leaving out history is refused, while replaceOpening may be
// absent. sourceCompany may be null.
constexpr auto record_fields(RecordTag<db::SwitchImportInput>) {
  using R = db::SwitchImportInput;
  return list_fields(
      member<&R::system, as_word<db::SwitchSystem, db::kSwitchSystemWords>>("system"),
      member<&R::switch_date, as_date>("switchDate"),
      member<&R::balances_date, as_date>("balancesDate"),
      member<&R::replace_opening, as_bool>("replaceOpening", Presence::Optional),
      member<&R::source_company, as_text>("sourceCompany"),
      member<&R::balances, as_list<as_record<db::SwitchBalanceInput>>>("balances"),
      member<&R::contacts, as_list<as_record<db::SwitchContactInput>>>("contacts"),
      member<&R::invoices, as_list<as_record<db::SwitchDocumentInput>>>("invoices"),
      member<&R::bills, as_list<as_record<db::SwitchDocumentInput>>>("bills"),
      member<&R::history, as_list<as_record<db::SwitchJournalInput>>>("history"));
}

}  // namespace tavoro::core
