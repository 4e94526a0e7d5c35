// The input records that several command groups read (an eTIMS document to queue,
// a date range, a dimension to save, a journal entry draft) and the small
// enumerations their arguments name, each with its member list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/arg_record.hpp"
#include "core/dims.hpp"
#include "core/entry_source.hpp"
#include "core/journal.hpp"
#include "core/money.hpp"
#include "core/raw_json.hpp"

namespace tavoro::db {

// ---- enumerations (words in enumerator order) ------------------------------------

enum class EtimsDocumentKind : std::uint8_t { Sale, CreditNote };
// The position links word and enumerator: CreditNote is 1 and so reads as "credit_note".
// Reordering one list without the other changes what a word means, and a word left out of a
// fixed-size array leaves an empty one at its end.
inline constexpr std::array<std::string_view, 2> kEtimsDocumentKindWords{"sale", "credit_note"};

enum class DimensionKind : std::uint8_t { Branch, Department, Project };
// Adding a kind means a new word at the same position and a larger array size; a word too many for
// the size does not compile.
inline constexpr std::array<std::string_view, 3> kDimensionKindWords{"branch", "department",
                                                                     "project"};

enum class MoneyDirection : std::uint8_t { In, Out };
inline constexpr std::array<std::string_view, 2> kMoneyDirectionWords{"in", "out"};

// When a payroll run's journal entry is dated (payroll settings).
enum class PostOn : std::uint8_t { PeriodEnd, PayDate };
// These words are camel case, unlike "credit_note" above; the spelling is part of what callers
// send.
inline constexpr std::array<std::string_view, 2> kPostOnWords{"periodEnd", "payDate"};

// How a short pay run is taxed (payroll settings).
enum class ShortRunBasis : std::uint8_t { MonthToDate, PerPeriod };
inline constexpr std::array<std::string_view, 2> kShortRunBasisWords{"monthToDate", "perPeriod"};

// Which stock export stockExportCsv writes.
enum class StockExportKind : std::uint8_t { Items, Movements };
inline constexpr std::array<std::string_view, 2> kStockExportKindWords{"items", "movements"};

// Each reader ties an enumeration to its own word list at compile time, so the record tables below
// can name it as a template argument. They stand before the tables because those use them.
inline constexpr auto as_etims_document_kind =
    core::as_word<EtimsDocumentKind, kEtimsDocumentKindWords>;
inline constexpr auto as_dimension_kind = core::as_word<DimensionKind, kDimensionKindWords>;
inline constexpr auto as_money_direction = core::as_word<MoneyDirection, kMoneyDirectionWords>;
inline constexpr auto as_post_on = core::as_word<PostOn, kPostOnWords>;
inline constexpr auto as_short_run_basis = core::as_word<ShortRunBasis, kShortRunBasisWords>;
inline constexpr auto as_stock_export_kind = core::as_word<StockExportKind, kStockExportKindWords>;

// ---- records -------------------------------------------------------------------

// A sale or credit note to queue for eTIMS signing.
struct EtimsEnqueueInput {
  EtimsDocumentKind kind = EtimsDocumentKind::Sale;
  std::string invoice_id;
  std::string ref;
  // Nothing in this record ties it to kind; a credit note without it can still be held here.
  std::optional<std::string> original_ref;  // the signed document a credit note corrects
  // Read with as_raw, so this table describes no members inside the payload.
  std::optional<core::RawJson> payload;
  core::Amount subtotal = 0;
  core::Amount tax = 0;

  bool operator==(const EtimsEnqueueInput&) const = default;
};

// The tag parameter is unnamed because only its type matters: it selects the overload for this
// record. Each entry gives the member, the reader for its value and the name used in the
// arguments, so invoice_id is read from "invoiceId".
constexpr auto record_fields(core::RecordTag<EtimsEnqueueInput>) {
  using R = EtimsEnqueueInput;
  return core::list_fields(core::member<&R::kind, as_etims_document_kind>("kind"),
                           core::member<&R::invoice_id, core::as_identifier>("invoiceId"),
                           core::member<&R::ref, core::as_text>("ref"),
                           core::member<&R::original_ref, core::as_text>("originalRef"),
                           core::member<&R::payload, core::as_raw>("payload"),
                           core::member<&R::subtotal, core::as_amount>("subtotal"),
                           core::member<&R::tax, core::as_amount>("tax"));
}

// Either end may be absent without the other, so a range can be open on one side or on both.
struct EntryRange {
  std::optional<std::string> from;
  std::optional<std::string> to;

  bool operator==(const EntryRange&) const = default;
};

// Both ends go through the date reader, though the record holds them as text.
constexpr auto record_fields(core::RecordTag<EntryRange>) {
  return core::list_fields(core::member<&EntryRange::from, core::as_date>("from"),
                           core::member<&EntryRange::to, core::as_date>("to"));
}

struct SaveDimension {
  std::optional<std::string> id;  // absent for a new dimension
  DimensionKind kind = DimensionKind::Branch;
  std::string code;
  std::string name;
  // Optional so that a flag left out stays distinct from one sent as false; the same holds for
  // is_default.
  std::optional<bool> archived;
  std::optional<bool> is_default;

  bool operator==(const SaveDimension&) const = default;
};

// A new member of the struct is not read until it has an entry here, and renaming the quoted name
// changes the arguments callers must send.
constexpr auto record_fields(core::RecordTag<SaveDimension>) {
  using R = SaveDimension;
  return core::fields(core::member<&R::id, core::as_identifier>("id"),
                      core::member<&R::kind, as_dimension_kind>("kind"),
                      core::member<&R::code, core::as_text>("code"),
                      core::member<&R::name, core::as_text>("name"),
                      core::member<&R::archived, core::as_bool>("archived"),
                      core::member<&R::is_default, core::as_bool>("isDefault"));
}

// A report or list narrowed to one branch, department or project.
struct DimensionFilter {
  std::optional<std::string> branch_id;
  std::optional<std::string> department_id;
  std::optional<std::string> project_id;

  bool operator==(const DimensionFilter&) const = default;
};

// All three are read as identifiers, whereas the dims of a journal line below are read as plain
// text.
constexpr auto record_fields(core::RecordTag<DimensionFilter>) {
  using R = DimensionFilter;
  return core::fields(core::member<&R::branch_id, core::as_identifier>("branchId"),
                      core::member<&R::department_id, core::as_identifier>("departmentId"),
                      core::member<&R::project_id, core::as_identifier>("projectId"));
}

}  // namespace tavoro::db

// ---- the journal entry draft (EntryDraft) ----------------------------------------
// Records of core types are declared in core, where the reader looks for them.

namespace tavoro::core {

// The core records are listed from the inside out: a draft holds lines, and a line holds these
// dims.
constexpr auto record_fields(core::RecordTag<core::Dims>) {
  using R = core::Dims;
  return core::fields(core::member<&R::branch, core::as_text>("branch"),
                      core::member<&R::department, core::as_text>("department"),
                      core::member<&R::project, core::as_text>("project"));
}

// The dims entry is the only one in these tables given an explicit presence, which lets a line
// leave the whole object out.
constexpr auto record_fields(core::RecordTag<core::JournalLine>) {
  using R = core::JournalLine;
  return core::fields(
      core::member<&R::account_id, core::as_text>("accountId"),
      core::member<&R::amount, core::as_amount>("amount"),
      core::member<&R::memo, core::as_text>("memo"),
      core::member<&R::contact_id, core::as_text>("contactId"),
      core::member<&R::dims, core::as_record<core::Dims>>("dims", core::Presence::Optional));
}

// The lines reader is built by nesting: as_list applies the JournalLine record reader to each
// element. The source goes through core's own parser instead of a word list kept here.
constexpr auto record_fields(core::RecordTag<core::JournalDraft>) {
  using R = core::JournalDraft;
  return core::fields(
      core::member<&R::date, core::as_date>("date"), core::member<&R::memo, core::as_text>("memo"),
      core::member<&R::lines, core::as_list<core::as_record<core::JournalLine>>>("lines"),
      core::member<&R::source, core::as_enum<core::parse_entry_source>>("source"),
      core::member<&R::source_ref, core::as_text>("sourceRef"),
      core::member<&R::reverses_id, core::as_text>("reversesId"));
}

}  // namespace tavoro::core
