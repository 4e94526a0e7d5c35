// Findings: what the checks of an extension package report. Every finding comes
// from one entry of a fixed catalogue (its code, rule, stage and wording), so a
// check names the kind of problem and where it is, and the words the author
// reads are the same for every check that finds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json.hpp"

namespace tavoro::ext {

// The catalogue's entries by number, in table order.
enum class FindingCode : std::uint8_t {
  ParseJsonc = 0,
  UnknownKey = 1,
  KeyMissing = 2,
  TypeMismatch = 3,
  FloatField = 4,
  MoneyAsNumber = 5,
  DateFormat = 6,
  BlockTooLarge = 7,
  TypeNamespace = 8,
  DuplicateId = 9,
  ReservedField = 10,
  ForeignPermission = 11,
  RoleUnknown = 12,
  NameReserved = 13,
  CopyLanguage = 14,
  CopyLength = 15,
  CopyBanned = 16,
  Placeholder = 17,
  ExecutableContent = 18,
  UrlForbidden = 19,
  RefUnresolved = 20,
  UnknownOp = 21,
  PostingNotViaDocument = 22,
  UnknownLinkTarget = 23,
  RefKindMismatch = 24,
  LinkDerefDepth = 25,
  ViewColumnUnknown = 26,
  UnindexedFilter = 27,
  SlotKindUnknown = 28,
  CataloguePinUnknown = 29,
  ScopeMissing = 30,
  ScopeUnused = 31,
  UnusedParam = 32,
  UnusedSlot = 33,
  PermissionUnused = 34,
  PermissionNoHolder = 35,
  TriggerOpNotEmitting = 36,
  ExportScope = 37,
  ExprType = 38,
  RoundMissing = 39,
  LiteralRate = 40,
  MaskedInExpr = 41,
  EngineFigure = 42,
  LineBasisMissing = 43,
  ClassMissing = 44,
  ClassForbidden = 45,
  ClassUnderstated = 46,
  PurposeMissing = 47,
  RetentionMissing = 48,
  DimsMissing = 49,
  ParamDefaultOutOfRange = 50,
  SystemFieldRequired = 51,
  UniqueAsDedupe = 52,
  MaterialMissing = 53,
  LinkAsText = 54,
  ChoiceOfAccounts = 55,
  UnreachableState = 56,
  DeadEndState = 57,
  NoTerminal = 58,
  MissingUndo = 59,
  UndoTransitionMismatch = 60,
  PivotBeforeApproval = 61,
  MissingErrorBranch = 62,
  OrderAmbiguous = 63,
  TriggerLoop = 64,
  CapMissing = 65,
  LimitAboveBudget = 66,
  ScheduleTooFrequent = 67,
  SystemFieldWrite = 68,
  TransitionByConflict = 69,
  DecideForbidden = 70,
  ApprovalShape = 71,
  ApprovalSubmitMismatch = 72,
  ApprovedDetailEditable = 73,
  ApprovalBypassPath = 74,
  TaintToMoney = 75,
  TaintToRecipient = 76,
  UnapprovedMemberMoney = 77,
  GoldenMissing = 78,
  TestVacuous = 79,
  TestNotDeterministic = 80,
  UndeclaredEffect = 81,
  OutOfScopeEffect = 82,
  ParamDefaultUnsourced = 83,
  SlotUnbound = 84,
  PermissionGap = 85,
  ManifestBreaking = 86,
  FieldKeyReused = 87,
  RequiredFieldAdded = 88,
  VersionNotBumped = 89,
  VersionBumpKind = 90,
  ReportGroupClass = 91,
  ReportMeasureType = 92,
};

inline constexpr std::size_t kFindingCatalogueSize = 93;
// A validation lists at most this many findings of each stage.
inline constexpr std::size_t kMaxFindingsPerStage = 50;
// The help link of a finding: this path on the maker's web service (whose
// origin is the host's setting) followed by the code.
inline constexpr std::string_view kFindingHelpPrefix = "/developers/errors#";

struct FindingEntry {
  std::string_view code;
  std::string_view rule;     // E-01 to E-35
  std::string_view message;  // at most one placeholder, {detail} or {key}
  std::string_view hint;
  std::uint8_t number = 0;
  std::uint8_t stage = 0;  // 0 parse ... 9 upgrade, the order findings are listed in
  std::uint8_t phase = 0;
  bool warning = false;
};

std::span<const FindingEntry> finding_catalogue();
const FindingEntry& finding_entry(FindingCode code);

struct Finding {
  std::uint8_t number = 0;
  std::string pointer;  // RFC 6901, into the manifest
  std::string message;
  std::string hint;
  std::string rule;
  std::string id;  // 16 hex characters from the code, pointer and detail
  std::string help;
  std::optional<core::Json> fix;  // an RFC 6902 patch that corrects it, when a check has one
  bool warning = false;

  std::string_view code() const;
  std::uint8_t stage() const;
};

// Never fails: the code is one of the catalogue's.
Finding new_finding(FindingCode code, std::string pointer, std::string_view detail);

// Listing order: stage, then pointer (bytes), then number, then message.
bool finding_listed_before(const Finding& a, const Finding& b);
// Same number, pointer and message: listed once.
bool same_finding(const Finding& a, const Finding& b);
// Sorts (stably) into listing order, drops repeats and keeps the first
// `stage_cap` of each stage.
void order_findings(std::vector<Finding>& findings, std::uint64_t stage_cap = kMaxFindingsPerStage);

// The first finding that is not a warning, in the list's order; a package with
// one is refused.
const Finding* first_error(std::span<const Finding> findings);

// What the interface receives of a finding.
struct ExtFinding {
  std::string code;
  bool error = false;
  std::string pointer;
  std::string message;
  std::string hint;
};
ExtFinding to_ext_finding(const Finding& finding);
// {code, error, pointer, message, hint}, in that order.
core::Json ext_finding_to_value(const ExtFinding& finding);

// Levenshtein distance over Unicode scalar values (a byte that is not part of
// well-formed UTF-8 counts as one U+FFFD).
std::size_t edit_distance(std::string_view a, std::string_view b);
// The nearest candidate within the distance a name of its length may stray
// (2 up to 8 bytes, then a third of its length), the earlier on a tie.
std::optional<std::string_view> closest_match(std::string_view name,
                                              std::span<const std::string_view> candidates);
std::optional<std::string_view> closest_match(std::string_view name,
                                              std::span<const std::string> candidates);
// Replaces the hint with "Did you mean `candidate`?" when one is near the name.
void suggest_closest(Finding& finding, std::string_view name,
                     std::span<const std::string_view> candidates);
void suggest_closest(Finding& finding, std::string_view name,
                     std::span<const std::string> candidates);

}  // namespace tavoro::ext
