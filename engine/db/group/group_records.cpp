/*
 * Reads group set-ups, rate sets, entity figures and consolidations from JSON, and builds JSON for
 * set-ups, rate sets, locks and consolidations. The record_fields overloads tie JSON keys to
 * struct members, one overload per record type, chosen by its RecordTag. Arguments go through
 * read_checked_record, while stored texts pass parse_stored and then read_record, with failures
 * reported as a storage error. The functions ending in _value write the same keys by hand, or
 * through core::to_json for consolidated lines and eliminations, so a key changed in a field list
 * must change in its writer too. No state is kept between calls.
 */
#include "db/group/group_records.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/account_role.hpp"
#include "core/account_type.hpp"
#include "core/arg_record.hpp"
#include "core/optional_json.hpp"
#include "core/strict_json.hpp"
#include "db/base/store.hpp"

namespace tavoro::core {

// A word given as a plain JSON string and matched exactly.
template <auto Parse>
auto as_word_text(const Json& value) -> Result<std::remove_cvref_t<decltype(*Parse({}))>> {
  if (!value.is_string()) return std::unexpected(fields_error());
  const auto parsed = Parse(value.get_ref<const std::string&>());
  if (!parsed) return std::unexpected(fields_error());
  return *parsed;
}

// Compares the word with elimination_kind_word for each listed kind, so the spelling lives in that
// one function. A new kind must be added to this list as well, or its word gives nullopt and the
// stored elimination that carries it is refused.
inline std::optional<EliminationKind> parse_elimination_kind(std::string_view word) {
  for (const EliminationKind kind : {EliminationKind::Intercompany, EliminationKind::Investment,
                                     EliminationKind::NonControlling}) {
    if (elimination_kind_word(kind) == word) return kind;
  }
  return std::nullopt;
}

// Function pointers to as_word_text, one per word parser. They are constexpr so that member<> can
// take them as template arguments, and a word the parser does not know ends in fields_error.
inline constexpr auto as_account_type = &as_word_text<&parse_account_type>;
inline constexpr auto as_cash_flow = &as_word_text<&parse_cash_flow_section>;
inline constexpr auto as_pair_kind = &as_word_text<&parse_pair_kind>;
inline constexpr auto as_elimination_kind = &as_word_text<&parse_elimination_kind>;
// Takes a list whose items pass as_identifier, which is the reader used for a single account id in
// a mapping too.
inline constexpr auto as_identifier_list = &as_list<as_identifier>;

// Records kept in stored text whose readers skip keys they do not know.
template <class Record>
Result<Record> as_stored(const Json& value) {
  // The leniency covers this one object only. A reader receives nothing but the value, so a nested
  // record gets the same treatment only where its own member is named with as_stored.
  return read_record<Record>(value, UnknownMembers::Ignored);
}

// ---- The set-up: every key known, defaults for the three optional lists ------

constexpr auto record_fields(RecordTag<GroupBook>) {
  using R = GroupBook;
  return list_fields(member<&R::mode, as_text>("mode"), member<&R::id, as_text>("id"));
}

// The order of the members is part of the contract, because a record may also be given as an array
// of values. defaults_stand_alone looks up investmentAccountIds, capitalAccountIds and
// preAcquisitionEarnings at positions 5, 6 and 7, so a member put in front of them must move those
// numbers too.
constexpr auto record_fields(RecordTag<GroupEntity>) {
  using R = GroupEntity;
  return list_fields(
      member<&R::id, as_text>("id"), member<&R::name, as_text>("name"),
      member<&R::currency, as_text>("currency"),
      member<&R::ownership_bps, as_int<std::uint32_t>>("ownershipBps"),
      member<&R::book, as_record<GroupBook>>("book"),
      member<&R::investment_account_ids, as_identifier_list>("investmentAccountIds",
                                                             Presence::Optional),
      member<&R::capital_account_ids, as_identifier_list>("capitalAccountIds", Presence::Optional),
      member<&R::pre_acquisition_earnings, as_amount>("preAcquisitionEarnings",
                                                      Presence::Optional));
}

constexpr auto record_fields(RecordTag<GroupAccount>) {
  using R = GroupAccount;
  return list_fields(member<&R::code, as_text>("code"), member<&R::name, as_text>("name"),
                     member<&R::type, as_account_type>("type"),
                     member<&R::cash_flow, as_cash_flow>("cashFlow"));
}

// Joins one entity's account to a group account code. The account id must pass as_identifier here,
// while the entity id and the group code are taken as text and are not checked against the
// entities or accounts lists at this point.
constexpr auto record_fields(RecordTag<AccountMapping>) {
  using R = AccountMapping;
  return list_fields(member<&R::entity_id, as_text>("entityId"),
                     member<&R::account_id, as_identifier>("accountId"),
                     member<&R::group_code, as_text>("groupCode"));
}

constexpr auto record_fields(RecordTag<PairSide>) {
  using R = PairSide;
  return list_fields(member<&R::entity_id, as_text>("entityId"),
                     member<&R::account_ids, as_identifier_list>("accountIds"));
}

// Six members, with differenceCode last at position 5. defaults_stand_alone relies on that count
// when a pair is given as an array, so a seventh member would change its size test.
constexpr auto record_fields(RecordTag<IntercompanyPair>) {
  using R = IntercompanyPair;
  return list_fields(member<&R::id, as_text>("id"), member<&R::name, as_text>("name"),
                     member<&R::kind, as_pair_kind>("kind"),
                     member<&R::a, as_record<PairSide>>("a"),
                     member<&R::b, as_record<PairSide>>("b"),
                     member<&R::difference_code, as_text>("differenceCode"));
}

// Positions matter here too: entities is at 2 and pairs at 5, the numbers defaults_stand_alone
// passes to member_at. The nested records use as_record rather than as_stored, so unknown keys
// inside them are not waved through.
constexpr auto record_fields(RecordTag<GroupSetup>) {
  using R = GroupSetup;
  return list_fields(member<&R::name, as_text>("name"), member<&R::currency, as_text>("currency"),
                     member<&R::entities, as_list<as_record<GroupEntity>>>("entities"),
                     member<&R::accounts, as_list<as_record<GroupAccount>>>("accounts"),
                     member<&R::mappings, as_list<as_record<AccountMapping>>>("mappings"),
                     member<&R::pairs, as_list<as_record<IntercompanyPair>>>("pairs"));
}

// ---- The consolidated figures, as stored --------------------------------------

constexpr auto record_fields(RecordTag<EntityAmount>) {
  using R = EntityAmount;
  // The member signed_amount goes under the key "signed", because signed is a keyword in C++ and
  // cannot name a member.
  return list_fields(member<&R::entity_id, as_text>("entityId"),
                     member<&R::signed_amount, as_amount>("signed"));
}

// The member translated is kept under the key "signed", next to the untranslated amount under
// "local". Renaming the key to match the member would make consolidations already stored
// unreadable.
constexpr auto record_fields(RecordTag<SourceRow>) {
  using R = SourceRow;
  return list_fields(
      member<&R::entity_id, as_text>("entityId"), member<&R::account_id, as_text>("accountId"),
      member<&R::code, as_text>("code"), member<&R::name, as_text>("name"),
      member<&R::local, as_amount>("local"), member<&R::rate, as_int<std::int64_t>>("rate"),
      member<&R::translated, as_amount>("signed"));
}

// Describes what core::to_json writes for a line, since line_value stores lines through it and
// this list reads them back. Both the signed figure and the separate amount are stored, and
// neither is worked out from the other on reading.
constexpr auto record_fields(RecordTag<ConsolidatedLine>) {
  using R = ConsolidatedLine;
  return list_fields(
      member<&R::code, as_text>("code"), member<&R::name, as_text>("name"),
      member<&R::type, as_account_type>("type"), member<&R::cash_flow, as_cash_flow>("cashFlow"),
      member<&R::signed_amount, as_amount>("signed"), member<&R::amount, as_amount>("amount"),
      member<&R::entities, as_list<as_stored<EntityAmount>>>("entities"),
      member<&R::eliminations, as_amount>("eliminations"),
      member<&R::sources, as_list<as_stored<SourceRow>>>("sources"));
}

constexpr auto record_fields(RecordTag<EliminationLine>) {
  using R = EliminationLine;
  return list_fields(member<&R::code, as_text>("code"),
                     member<&R::signed_amount, as_amount>("signed"));
}

// Read back from what core::to_json wrote in consolidation_value. The kind goes through
// parse_elimination_kind, so one unknown word makes the whole stored consolidation fail to read.
constexpr auto record_fields(RecordTag<Elimination>) {
  using R = Elimination;
  return list_fields(member<&R::id, as_text>("id"), member<&R::kind, as_elimination_kind>("kind"),
                     member<&R::name, as_text>("name"),
                     member<&R::pair_kind, as_pair_kind>("pairKind"),
                     member<&R::side_a, as_amount>("sideA"), member<&R::side_b, as_amount>("sideB"),
                     member<&R::difference, as_amount>("difference"),
                     member<&R::difference_code, as_text>("differenceCode"),
                     member<&R::lines, as_list<as_stored<EliminationLine>>>("lines"));
}

}  // namespace tavoro::core

namespace tavoro::db {

// ---- Figures handed in: an account's and a row's unknown keys are dropped ----

using core::as_amount;
using core::as_bool;
using core::as_date;
using core::as_int;
using core::as_list;
using core::as_record;
using core::as_stored;
using core::as_text;
using core::list_fields;
using core::member;
using core::RecordTag;

namespace {

// The shape an account has when handed in, wider than what is kept. The four optional members are
// read, so a wrong value such as an unknown role word refuses the input, but
// read_group_figures_input then passes on only id, code, name and type.
struct FiguresAccount {
  std::string id;
  std::string code;
  std::string name;
  core::AccountType type = core::AccountType::Asset;
  std::optional<std::string> parent_id;
  std::optional<core::AccountRole> role;
  std::optional<std::string> tax_tag;
  std::optional<bool> archived;
};

// One account's balance on its way to becoming a core::BalanceRow; the same type serves opening
// and closing rows.
struct FiguresRow {
  std::string account_id;
  core::Amount signed_amount = 0;
};

// One entity's figures, holding its accounts and two separate balance lists. Nothing here checks
// that a row's account_id appears among the accounts.
struct FiguresEntity {
  std::string entity_id;
  std::string currency;
  std::vector<FiguresAccount> accounts;
  std::vector<FiguresRow> opening;
  std::vector<FiguresRow> closing;
};

struct FiguresInput {
  std::string from;
  std::string to;
  std::vector<FiguresEntity> figures;
};

// The role has no named reader of its own, so as_word_text is instantiated in place with
// parse_account_role.
constexpr auto record_fields(RecordTag<FiguresAccount>) {
  using R = FiguresAccount;
  return list_fields(
      member<&R::id, as_text>("id"), member<&R::code, as_text>("code"),
      member<&R::name, as_text>("name"), member<&R::type, core::as_account_type>("type"),
      member<&R::parent_id, as_text>("parentId"),
      member<&R::role, core::as_word_text<&core::parse_account_role>>("role"),
      member<&R::tax_tag, as_text>("taxTag"), member<&R::archived, as_bool>("archived"));
}

constexpr auto record_fields(RecordTag<FiguresRow>) {
  using R = FiguresRow;
  return list_fields(member<&R::account_id, as_text>("accountId"),
                     member<&R::signed_amount, as_amount>("signed"));
}

// Accounts and rows are named with as_stored and may carry extra keys. The entity around them is
// read by as_record in the list below, so that freedom does not extend to its own keys.
constexpr auto record_fields(RecordTag<FiguresEntity>) {
  using R = FiguresEntity;
  return list_fields(member<&R::entity_id, as_text>("entityId"),
                     member<&R::currency, as_text>("currency"),
                     member<&R::accounts, as_list<as_stored<FiguresAccount>>>("accounts"),
                     member<&R::opening, as_list<as_stored<FiguresRow>>>("opening"),
                     member<&R::closing, as_list<as_stored<FiguresRow>>>("closing"));
}

// Both ends of the period must pass as_date. Their order, from before to, is not compared here.
constexpr auto record_fields(RecordTag<FiguresInput>) {
  using R = FiguresInput;
  return list_fields(member<&R::from, as_date>("from"), member<&R::to, as_date>("to"),
                     member<&R::figures, as_list<as_record<FiguresEntity>>>("figures"));
}

}  // namespace

// ---- Rates --------------------------------------------------------------------

constexpr auto record_fields(RecordTag<EntityRates>) {
  using R = EntityRates;
  // This list serves two stored shapes: the entries of a rate set and the rates inside a
  // consolidated entity. A change of key therefore affects both kinds of stored text, as well as
  // entity_rates_value, which writes them.
  return list_fields(member<&R::entity_id, as_text>("entityId"),
                     member<&R::closing, as_int<std::int64_t>>("closing"),
                     member<&R::average, as_int<std::int64_t>>("average"),
                     member<&R::opening, as_int<std::int64_t>>("opening"),
                     member<&R::historical, as_int<std::int64_t>>("historical"));
}

constexpr auto record_fields(RecordTag<GroupRateSet>) {
  using R = GroupRateSet;
  return list_fields(member<&R::to, as_text>("to"),
                     member<&R::rates, as_list<as_record<EntityRates>>>("rates"));
}

// ---- Consolidation ------------------------------------------------------------

constexpr auto record_fields(RecordTag<ConsolidatedEntity>) {
  using R = ConsolidatedEntity;
  // The rates are named with as_record, so they do not share the leniency about unknown keys that
  // the entity around them gets from as_stored.
  return list_fields(member<&R::id, as_text>("id"), member<&R::name, as_text>("name"),
                     member<&R::currency, as_text>("currency"),
                     member<&R::ownership_bps, as_int<std::uint32_t>>("ownershipBps"),
                     member<&R::rates, as_record<EntityRates>>("rates"));
}

// Shared by the trial balance, the profit and loss and the balance sheet, so a consolidated line
// has one stored shape wherever it appears.
inline constexpr auto as_lines = &as_list<as_stored<core::ConsolidatedLine>>;

// The totals and the balanced flag are taken as stored. Reading does not add up the rows again, so
// the caller gets the result as it stood when the consolidation was written.
constexpr auto record_fields(RecordTag<GroupTrialBalance>) {
  using R = GroupTrialBalance;
  return list_fields(member<&R::rows, as_lines>("rows"),
                     member<&R::total_debit, as_amount>("totalDebit"),
                     member<&R::total_credit, as_amount>("totalCredit"),
                     member<&R::balanced, as_bool>("balanced"));
}

// The two shares are stored beside the net profit as figures of their own and are not derived
// again from ownership when read.
constexpr auto record_fields(RecordTag<GroupProfitAndLoss>) {
  using R = GroupProfitAndLoss;
  return list_fields(member<&R::income, as_lines>("income"),
                     member<&R::expenses, as_lines>("expenses"),
                     member<&R::total_income, as_amount>("totalIncome"),
                     member<&R::total_expenses, as_amount>("totalExpenses"),
                     member<&R::net_profit, as_amount>("netProfit"),
                     member<&R::owners_share, as_amount>("ownersShare"),
                     member<&R::non_controlling_share, as_amount>("nonControllingShare"));
}

constexpr auto record_fields(RecordTag<GroupBalanceSheet>) {
  using R = GroupBalanceSheet;
  return list_fields(
      member<&R::assets, as_lines>("assets"), member<&R::liabilities, as_lines>("liabilities"),
      member<&R::equity, as_lines>("equity"), member<&R::total_assets, as_amount>("totalAssets"),
      member<&R::total_liabilities, as_amount>("totalLiabilities"),
      member<&R::total_equity, as_amount>("totalEquity"),
      member<&R::balanced, as_bool>("balanced"));
}

constexpr auto record_fields(RecordTag<CashFlowLine>) {
  using R = CashFlowLine;
  return list_fields(member<&R::code, as_text>("code"), member<&R::name, as_text>("name"),
                     member<&R::amount, as_amount>("amount"));
}

inline constexpr auto as_flow_lines = &as_list<as_stored<CashFlowLine>>;

// Each of the three sections is a list followed by its net figure, both stored. As with the
// balanced flags, ties is read back and not worked out again from the opening and closing cash.
constexpr auto record_fields(RecordTag<GroupCashFlow>) {
  using R = GroupCashFlow;
  return list_fields(
      member<&R::profit, as_amount>("profit"), member<&R::operating, as_flow_lines>("operating"),
      member<&R::net_operating, as_amount>("netOperating"),
      member<&R::investing, as_flow_lines>("investing"),
      member<&R::net_investing, as_amount>("netInvesting"),
      member<&R::financing, as_flow_lines>("financing"),
      member<&R::net_financing, as_amount>("netFinancing"),
      member<&R::translation, as_amount>("translation"),
      member<&R::net_change, as_amount>("netChange"),
      member<&R::opening_cash, as_amount>("openingCash"),
      member<&R::closing_cash, as_amount>("closingCash"), member<&R::ties, as_bool>("ties"));
}

constexpr auto record_fields(RecordTag<UnmappedBalance>) {
  using R = UnmappedBalance;
  return list_fields(member<&R::entity_id, as_text>("entityId"),
                     member<&R::account_id, as_text>("accountId"),
                     member<&R::code, as_text>("code"), member<&R::name, as_text>("name"),
                     member<&R::local, as_amount>("local"));
}

// Apart from the rates inside an entity, the nested records are named with as_stored down to the
// source rows, so an extra key at those levels does not stop an older reader.
constexpr auto record_fields(RecordTag<Consolidation>) {
  using R = Consolidation;
  return list_fields(
      member<&R::name, as_text>("name"), member<&R::from, as_date>("from"),
      member<&R::to, as_date>("to"), member<&R::currency, as_text>("currency"),
      member<&R::entities, as_list<as_stored<ConsolidatedEntity>>>("entities"),
      member<&R::trial_balance, as_stored<GroupTrialBalance>>("trialBalance"),
      member<&R::profit_and_loss, as_stored<GroupProfitAndLoss>>("profitAndLoss"),
      member<&R::balance_sheet, as_stored<GroupBalanceSheet>>("balanceSheet"),
      member<&R::cash_flow, as_stored<GroupCashFlow>>("cashFlow"),
      member<&R::eliminations, as_list<as_stored<core::Elimination>>>("eliminations"),
      member<&R::unmapped, as_list<as_stored<UnmappedBalance>>>("unmapped"));
}

namespace {

// Stored texts: one value, no repeated key, at most 128 levels.
core::Result<core::Json> parse_stored(std::string_view text) {
  core::JsonBounds bounds;
  // The deepest shape described by the field lists is six levels: consolidation, trialBalance,
  // rows, a line, sources, a source row. The bound thus leaves ample room, also for nested values
  // under keys that are skipped.
  bounds.max_depth = 128;
  auto parsed = core::parse_json_refusing_duplicates(text, bounds);
  // The parser's own error is replaced, so a text that is not valid JSON, repeats a key or nests
  // too deep looks the same to the caller as one with wrong fields.
  if (!parsed) return std::unexpected(core::storage_error());
  return std::move(*parsed);
}

// The record reader takes a null as "absent" for every member with a default;
// in a set-up only `book` and `differenceCode` may be null, and a pair given as
// values names its difference (null for none) rather than leaving it off.
const core::Json* member_at(const core::Json& record, std::string_view name, std::size_t index) {
  // In an object the name decides and the index is ignored. The result points into record, so it
  // is valid only while that value lives unchanged; nullptr means the key is absent, which differs
  // from a pointer to a JSON null.
  if (record.is_object()) {
    const auto found = record.find(name);
    return found == record.end() ? nullptr : &*found;
  }
  // In an array the index decides and must equal the member's place in its record_fields list.
  // With two values, index 2 gives nullptr, the same answer as a missing key; a value that is
  // neither object nor array gives nullptr as well.
  if (record.is_array() && index < record.size()) return &record[index];
  return nullptr;
}

// Draws the line between a member left off and one given as null, which the record reader does not
// do. Both callers run it after the record has been read successfully, so a value of another shape
// is simply passed over here and not reported.
bool defaults_stand_alone(const core::Json& setup) {
  const core::Json* entities = member_at(setup, "entities", 2);
  if (entities != nullptr && entities->is_array()) {
    for (const core::Json& entity : *entities) {
      // The numbers are the places of these members in the GroupEntity field list, used when an
      // entity is given as an array.
      for (const auto& [name, index] :
           {std::pair{"investmentAccountIds", 5}, std::pair{"capitalAccountIds", 6},
            std::pair{"preAcquisitionEarnings", 7}}) {
        const core::Json* value = member_at(entity, name, static_cast<std::size_t>(index));
        // Leaving capitalAccountIds out passes, while giving it as null fails. Likewise an entity
        // of five values passes, since positions 5 to 7 do not exist, but a sixth value of null
        // fails.
        if (value != nullptr && value->is_null()) return false;
      }
    }
  }
  const core::Json* pairs = member_at(setup, "pairs", 5);
  if (pairs != nullptr && pairs->is_array()) {
    for (const core::Json& pair : *pairs) {
      // An array of five values stops before differenceCode and is refused; six values with null
      // in the last place are accepted. Pairs given as objects are not tested here.
      if (pair.is_array() && pair.size() < 6) return false;
    }
  }
  return true;
}

// Starts from an explicit array so that an empty list is written as [] and not as null. In a
// set-up this matters: defaults_stand_alone refuses null for the two account lists of an entity,
// so such a text could not be read back.
core::Json text_list(const std::vector<std::string>& items) {
  core::Json out = core::Json::array();
  for (const std::string& item : items) out.push_back(item);
  return out;
}

core::Json pair_side_value(const core::PairSide& side) {
  return core::Json{{"entityId", side.entity_id}, {"accountIds", text_list(side.account_ids)}};
}

// Applies write to the items in order, and gives [] for an empty vector. The reservation goes
// through the underlying array type, because the JSON value offers no reserve itself.
template <class Item, class Write>
core::Json list_value(const std::vector<Item>& items, Write write) {
  core::Json out = core::Json::array();
  out.get_ref<core::Json::array_t&>().reserve(items.size());
  for (const Item& item : items) out.push_back(write(item));
  return out;
}

// Gives list_value a single function to deduce its Write type from. core::to_json also handles
// eliminations, and a bare name that stands for several functions cannot be deduced.
core::Json line_value(const core::ConsolidatedLine& line) {
  return core::to_json(line);
}

core::Json flow_line_value(const CashFlowLine& line) {
  return core::Json{{"code", line.code}, {"name", line.name}, {"amount", line.amount}};
}

}  // namespace

// The checks run in this order so that a malformed argument keeps the error read_checked_record
// gives it; only a set-up that reads well but spells a default as null, or cuts a pair short, gets
// fields_error from here.
core::Result<core::GroupSetup> read_group_setup_argument(const core::Json& argument) {
  core::GroupSetup setup = TAVORO_TRY(core::read_checked_record<core::GroupSetup>(argument));
  if (!defaults_stand_alone(argument)) return std::unexpected(core::fields_error());
  return setup;
}

// Applies the same rule about defaults as the argument path, but reports every failure as
// storage_error. The record is tested first, and the short-circuit means the defaults are looked
// at only for one that was read.
core::Result<core::GroupSetup> parse_group_setup_text(std::string_view text) {
  const core::Json value = TAVORO_TRY(parse_stored(text));
  auto setup = core::read_record<core::GroupSetup>(value);
  if (!setup || !defaults_stand_alone(value)) return std::unexpected(core::storage_error());
  return std::move(*setup);
}

// Writes a set-up that parse_group_setup_text accepts: keys are spelled out even for empty lists
// and missing options, and the three members that may not be null get a real value.
core::Json group_setup_value(const core::GroupSetup& setup) {
  const core::Json entities = list_value(setup.entities, [](const core::GroupEntity& entity) {
    // A missing book is written as an explicit null. The parentheses in Json(nullptr) count, since
    // braces would build an array holding one null.
    const core::Json book = entity.book
                                ? core::Json{{"mode", entity.book->mode}, {"id", entity.book->id}}
                                : core::Json(nullptr);
    return core::Json{{"id", entity.id},
                      {"name", entity.name},
                      {"currency", entity.currency},
                      {"ownershipBps", entity.ownership_bps},
                      {"book", book},
                      {"investmentAccountIds", text_list(entity.investment_account_ids)},
                      {"capitalAccountIds", text_list(entity.capital_account_ids)},
                      {"preAcquisitionEarnings", entity.pre_acquisition_earnings}};
  });
  const core::Json accounts = list_value(setup.accounts, [](const core::GroupAccount& account) {
    return core::Json{{"code", account.code},
                      {"name", account.name},
                      {"type", core::account_type_word(account.type)},
                      {"cashFlow", core::cash_flow_section_word(account.cash_flow)}};
  });
  const core::Json mappings = list_value(setup.mappings, [](const core::AccountMapping& mapping) {
    return core::Json{{"entityId", mapping.entity_id},
                      {"accountId", mapping.account_id},
                      {"groupCode", mapping.group_code}};
  });
  // Pairs are written as objects with differenceCode present even when there is no code, which
  // keeps "none" visible in the stored text.
  const core::Json pairs = list_value(setup.pairs, [](const core::IntercompanyPair& pair) {
    return core::Json{{"id", pair.id},
                      {"name", pair.name},
                      {"kind", core::pair_kind_word(pair.kind)},
                      {"a", pair_side_value(pair.a)},
                      {"b", pair_side_value(pair.b)},
                      {"differenceCode", core::optional_json(pair.difference_code)}};
  });
  return core::Json{{"name", setup.name},   {"currency", setup.currency}, {"entities", entities},
                    {"accounts", accounts}, {"mappings", mappings},       {"pairs", pairs}};
}

core::Result<GroupRateSet> read_rate_set_argument(const core::Json& argument) {
  return core::read_checked_record<GroupRateSet>(argument);
}

// Unlike a set-up, a rate set has no members whose null must be told apart from absence, so
// reading the record is the only step after parsing.
core::Result<GroupRateSet> parse_rate_set_text(std::string_view text) {
  const core::Json value = TAVORO_TRY(parse_stored(text));
  auto set = core::read_record<GroupRateSet>(value);
  if (!set) return std::unexpected(core::storage_error());
  return std::move(*set);
}

core::Json entity_rates_value(const EntityRates& rates) {
  return core::Json{{"entityId", rates.entity_id},
                    {"closing", rates.closing},
                    {"average", rates.average},
                    {"opening", rates.opening},
                    {"historical", rates.historical}};
}

core::Json rate_set_value(const GroupRateSet& set) {
  return core::Json{{"to", set.to}, {"rates", list_value(set.rates, entity_rates_value)}};
}

// The key lockedBy is written whether or not the lock names anyone, since optional_json supplies a
// value in both cases.
core::Json group_lock_value(const GroupLock& lock) {
  return core::Json{{"from", lock.from},
                    {"to", lock.to},
                    {"lockedAt", lock.locked_at},
                    {"lockedBy", core::optional_json(lock.locked_by)}};
}

core::Result<GroupFiguresInput> read_group_figures_input(const core::Json& argument) {
  FiguresInput read = TAVORO_TRY(core::read_checked_record<FiguresInput>(argument));
  // Takes over the two dates; the empty third part is the list of figures filled below.
  GroupFiguresInput input{std::move(read.from), std::move(read.to), {}};
  input.figures.reserve(read.figures.size());
  // Takes its list by non-const reference and moves the account ids out, so it can be used only
  // once per list. The amounts are copied and the row order is kept.
  const auto rows = [](std::vector<FiguresRow>& from) {
    std::vector<core::BalanceRow> out;
    out.reserve(from.size());
    for (FiguresRow& row : from) out.push_back({std::move(row.account_id), row.signed_amount});
    return out;
  };
  for (FiguresEntity& entity : read.figures) {
    // This reference is used only within the current turn of the loop, before the next
    // emplace_back touches the vector again.
    core::EntityFigures& figures = input.figures.emplace_back();
    figures.entity_id = std::move(entity.entity_id);
    figures.currency = std::move(entity.currency);
    figures.accounts.reserve(entity.accounts.size());
    for (FiguresAccount& account : entity.accounts) {
      // The values are matched by position: id, code, name, type. The first three are all strings,
      // so swapping two of them would still compile and quietly mix up the accounts.
      figures.accounts.push_back(
          {std::move(account.id), std::move(account.code), std::move(account.name), account.type});
    }
    figures.opening = rows(entity.opening);
    figures.closing = rows(entity.closing);
  }
  return input;
}

// Builds the parts first and joins them at the end. The keys must match the field lists above,
// because read_stored_consolidation reads this same shape back.
core::Json consolidation_value(const Consolidation& c) {
  const core::Json entities = list_value(c.entities, [](const ConsolidatedEntity& entity) {
    return core::Json{{"id", entity.id},
                      {"name", entity.name},
                      {"currency", entity.currency},
                      {"ownershipBps", entity.ownership_bps},
                      {"rates", entity_rates_value(entity.rates)}};
  });
  const GroupTrialBalance& tb = c.trial_balance;
  const GroupProfitAndLoss& pl = c.profit_and_loss;
  const GroupBalanceSheet& bs = c.balance_sheet;
  const GroupCashFlow& cf = c.cash_flow;
  // Braces make an object here because each inner pair starts with a string; an entry without a
  // string key would turn the whole value into an array.
  core::Json trial{{"rows", list_value(tb.rows, line_value)},
                   {"totalDebit", tb.total_debit},
                   {"totalCredit", tb.total_credit},
                   {"balanced", tb.balanced}};
  core::Json profit{{"income", list_value(pl.income, line_value)},
                    {"expenses", list_value(pl.expenses, line_value)},
                    {"totalIncome", pl.total_income},
                    {"totalExpenses", pl.total_expenses},
                    {"netProfit", pl.net_profit},
                    {"ownersShare", pl.owners_share},
                    {"nonControllingShare", pl.non_controlling_share}};
  core::Json sheet{{"assets", list_value(bs.assets, line_value)},
                   {"liabilities", list_value(bs.liabilities, line_value)},
                   {"equity", list_value(bs.equity, line_value)},
                   {"totalAssets", bs.total_assets},
                   {"totalLiabilities", bs.total_liabilities},
                   {"totalEquity", bs.total_equity},
                   {"balanced", bs.balanced}};
  core::Json cash{{"profit", cf.profit},
                  {"operating", list_value(cf.operating, flow_line_value)},
                  {"netOperating", cf.net_operating},
                  {"investing", list_value(cf.investing, flow_line_value)},
                  {"netInvesting", cf.net_investing},
                  {"financing", list_value(cf.financing, flow_line_value)},
                  {"netFinancing", cf.net_financing},
                  {"translation", cf.translation},
                  {"netChange", cf.net_change},
                  {"openingCash", cf.opening_cash},
                  {"closingCash", cf.closing_cash},
                  {"ties", cf.ties}};
  const core::Json unmapped = list_value(c.unmapped, [](const UnmappedBalance& balance) {
    return core::Json{{"entityId", balance.entity_id},
                      {"accountId", balance.account_id},
                      {"code", balance.code},
                      {"name", balance.name},
                      {"local", balance.local}};
  });
  // The four statements are moved in, which the JSON initialiser list supports, so their line
  // lists are not copied, and the local names must not be read afterwards. The const values
  // entities and unmapped are copied.
  return core::Json{
      {"name", c.name},
      {"from", c.from},
      {"to", c.to},
      {"currency", c.currency},
      {"entities", entities},
      {"trialBalance", std::move(trial)},
      {"profitAndLoss", std::move(profit)},
      {"balanceSheet", std::move(sheet)},
      {"cashFlow", std::move(cash)},
      {"eliminations",
       list_value(c.eliminations, [](const core::Elimination& e) { return core::to_json(e); })},
      {"unmapped", unmapped}};
}

// Produces the text that read_stored_consolidation takes back, in compact form.
core::Result<std::string> stored_consolidation_text(const Consolidation& consolidation) {
  return compact_json_text(consolidation_value(consolidation));
}

// Unknown keys are ignored at the top level by the argument given here, and further down by
// as_stored in the field lists. A missing or wrong known member still fails, and the caller sees
// only storage_error, not which member it was.
core::Result<Consolidation> read_stored_consolidation(std::string_view text) {
  const core::Json value = TAVORO_TRY(parse_stored(text));
  auto read = core::read_record<Consolidation>(value, core::UnknownMembers::Ignored);
  if (!read) return std::unexpected(core::storage_error());
  return std::move(*read);
}

}  // namespace tavoro::db
