// The input records that several command groups read (an eTIMS document to queue,
// a date range, a dimension to save, a journal entry draft) and the small
// enumerations their arguments name, each with its member list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/dims.hpp"
#include "core/entry_source.hpp"
#include "core/journal.hpp"
#include "core/money.hpp"
#include "db/base/arg_record.hpp"
#include "db/base/raw_json.hpp"

namespace tavoro::db {

// ---- enumerations (words in enumerator order) ------------------------------------

enum class EtimsDocumentKind : std::uint8_t { Sale, CreditNote };
inline constexpr std::array<std::string_view, 2> kEtimsDocumentKindWords{"sale", "credit_note"};

enum class DimensionKind : std::uint8_t { Branch, Department, Project };
inline constexpr std::array<std::string_view, 3> kDimensionKindWords{"branch", "department",
                                                                     "project"};

enum class MoneyDirection : std::uint8_t { In, Out };
inline constexpr std::array<std::string_view, 2> kMoneyDirectionWords{"in", "out"};

// When a payroll run's journal entry is dated (payroll settings).
enum class PostOn : std::uint8_t { PeriodEnd, PayDate };
inline constexpr std::array<std::string_view, 2> kPostOnWords{"periodEnd", "payDate"};

// How a short pay run is taxed (payroll settings).
enum class ShortRunBasis : std::uint8_t { MonthToDate, PerPeriod };
inline constexpr std::array<std::string_view, 2> kShortRunBasisWords{"monthToDate", "perPeriod"};

// Which stock export stockExportCsv writes.
enum class StockExportKind : std::uint8_t { Items, Movements };
inline constexpr std::array<std::string_view, 2> kStockExportKindWords{"items", "movements"};

inline constexpr auto as_etims_document_kind = as_word<EtimsDocumentKind, kEtimsDocumentKindWords>;
inline constexpr auto as_dimension_kind = as_word<DimensionKind, kDimensionKindWords>;
inline constexpr auto as_money_direction = as_word<MoneyDirection, kMoneyDirectionWords>;
inline constexpr auto as_post_on = as_word<PostOn, kPostOnWords>;
inline constexpr auto as_short_run_basis = as_word<ShortRunBasis, kShortRunBasisWords>;
inline constexpr auto as_stock_export_kind = as_word<StockExportKind, kStockExportKindWords>;

// ---- records -------------------------------------------------------------------

// A sale or credit note to queue for eTIMS signing.
struct EtimsEnqueueInput {
  EtimsDocumentKind kind = EtimsDocumentKind::Sale;
  std::string invoice_id;
  std::string ref;
  std::optional<std::string> original_ref;  // the signed document a credit note corrects
  std::optional<RawJson> payload;
  core::Amount subtotal = 0;
  core::Amount tax = 0;

  bool operator==(const EtimsEnqueueInput&) const = default;
};

constexpr auto record_fields(RecordTag<EtimsEnqueueInput>) {
  using R = EtimsEnqueueInput;
  return list_fields(
      member<&R::kind, as_etims_document_kind>("kind"),
      member<&R::invoice_id, as_identifier>("invoiceId"), member<&R::ref, as_text>("ref"),
      member<&R::original_ref, as_text>("originalRef"), member<&R::payload, as_raw>("payload"),
      member<&R::subtotal, as_amount>("subtotal"), member<&R::tax, as_amount>("tax"));
}

struct EntryRange {
  std::optional<std::string> from;
  std::optional<std::string> to;

  bool operator==(const EntryRange&) const = default;
};

constexpr auto record_fields(RecordTag<EntryRange>) {
  return list_fields(member<&EntryRange::from, as_date>("from"),
                     member<&EntryRange::to, as_date>("to"));
}

struct SaveDimension {
  std::optional<std::string> id;  // absent for a new dimension
  DimensionKind kind = DimensionKind::Branch;
  std::string code;
  std::string name;
  std::optional<bool> archived;
  std::optional<bool> is_default;

  bool operator==(const SaveDimension&) const = default;
};

constexpr auto record_fields(RecordTag<SaveDimension>) {
  using R = SaveDimension;
  return fields(member<&R::id, as_identifier>("id"), member<&R::kind, as_dimension_kind>("kind"),
                member<&R::code, as_text>("code"), member<&R::name, as_text>("name"),
                member<&R::archived, as_bool>("archived"),
                member<&R::is_default, as_bool>("isDefault"));
}

// ---- the journal entry draft (EntryDraft) ----------------------------------------

constexpr auto record_fields(RecordTag<core::Dims>) {
  using R = core::Dims;
  return fields(member<&R::branch, as_text>("branch"),
                member<&R::department, as_text>("department"),
                member<&R::project, as_text>("project"));
}

constexpr auto record_fields(RecordTag<core::JournalLine>) {
  using R = core::JournalLine;
  return fields(member<&R::account_id, as_text>("accountId"),
                member<&R::amount, as_amount>("amount"), member<&R::memo, as_text>("memo"),
                member<&R::contact_id, as_text>("contactId"),
                member<&R::dims, as_record<core::Dims>>("dims", Presence::Optional));
}

constexpr auto record_fields(RecordTag<core::JournalDraft>) {
  using R = core::JournalDraft;
  return fields(member<&R::date, as_date>("date"), member<&R::memo, as_text>("memo"),
                member<&R::lines, as_list<as_record<core::JournalLine>>>("lines"),
                member<&R::source, as_enum<core::parse_entry_source>>("source"),
                member<&R::source_ref, as_text>("sourceRef"),
                member<&R::reverses_id, as_text>("reversesId"));
}

// A report or list narrowed to one branch, department or project.
struct DimensionFilter {
  std::optional<std::string> branch_id;
  std::optional<std::string> department_id;
  std::optional<std::string> project_id;

  bool operator==(const DimensionFilter&) const = default;
};

constexpr auto record_fields(RecordTag<DimensionFilter>) {
  using R = DimensionFilter;
  return fields(member<&R::branch_id, as_identifier>("branchId"),
                member<&R::department_id, as_identifier>("departmentId"),
                member<&R::project_id, as_identifier>("projectId"));
}

}  // namespace tavoro::db
