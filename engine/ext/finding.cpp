/*
 * Builds findings from the table entry of their code, and sorts, deduplicates and caps lists of
 * them. new_finding fills the message and derives the id; order_findings works with
 * finding_listed_before and same_finding, which must agree for repeats to be found. to_ext_finding
 * and ext_finding_to_value then turn a finding into a smaller struct and into JSON.
 */
#include "ext/finding.hpp"

#include <algorithm>
#include <span>

#include "core/sha256.hpp"

namespace tavoro::ext {
namespace {

// Eight bytes of the digest give an id of 16 hex digits.
constexpr std::size_t kFindingIdBytes = 8;

void replace_every(std::string& text, std::string_view placeholder, std::string_view with) {
  // The search resumes after the inserted text, so a replacement that contains the placeholder is
  // not expanded again and cannot loop forever.
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + with.size())) {
    text.replace(at, placeholder.size(), with);
  }
}

// The id names the problem, not its wording: a hint replaced by a suggestion
// or a reworded message keeps it.
std::string finding_id(std::string_view code, std::string_view pointer, std::string_view detail) {
  std::string keyed;
  keyed.reserve(code.size() + pointer.size() + detail.size() + 2);
  keyed.append(code);
  // The zero bytes keep the parts apart: "ab" with "c" and "a" with "bc" would otherwise give the
  // same key.
  keyed.push_back('\0');
  keyed.append(pointer);
  keyed.push_back('\0');
  keyed.append(detail);
  const core::Sha256Digest digest = core::sha256(keyed);
  return core::to_hex_lower(std::span(digest).first(kFindingIdBytes));
}

}  // namespace

std::string_view Finding::code() const {
  // Casts the stored number back to a code, so it must be the number of an entry in the finding
  // table.
  return finding_entry(static_cast<FindingCode>(number)).code;
}

std::uint8_t Finding::stage() const {
  return finding_entry(static_cast<FindingCode>(number)).stage;
}

Finding new_finding(FindingCode code, std::string pointer, std::string_view detail) {
  const FindingEntry& entry = finding_entry(code);
  Finding finding;
  finding.number = entry.number;
  finding.message = std::string(entry.message);
  // A message may use either placeholder; both receive the same detail.
  replace_every(finding.message, "{detail}", detail);
  replace_every(finding.message, "{key}", detail);
  finding.hint = std::string(entry.hint);
  finding.rule = std::string(entry.rule);
  finding.id = finding_id(entry.code, pointer, detail);
  finding.help = std::string(kFindingHelpPrefix);
  finding.help += entry.code;
  finding.warning = entry.warning;
  // Comes after finding_id, which still needs the pointer's text.
  finding.pointer = std::move(pointer);
  return finding;
}

bool finding_listed_before(const Finding& a, const Finding& b) {
  if (a.stage() != b.stage()) return a.stage() < b.stage();
  // Pointers compare as plain text, so "/a/10" is listed before "/a/2".
  if (a.pointer != b.pointer) return a.pointer < b.pointer;
  if (a.number != b.number) return a.number < b.number;
  return a.message < b.message;
}

bool same_finding(const Finding& a, const Finding& b) {
  return a.number == b.number && a.pointer == b.pointer && a.message == b.message;
}

void order_findings(std::vector<Finding>& findings, std::uint64_t stage_cap) {
  std::ranges::stable_sort(findings, finding_listed_before);
  // unique drops just neighbouring repeats, so the sort must come first; it puts findings with
  // equal number, pointer and message side by side.
  const auto repeats = std::ranges::unique(findings, same_finding);
  findings.erase(repeats.begin(), repeats.end());
  // Indexed by stage, so stages must lie between 0 and 9.
  std::array<std::uint64_t, 10> listed_of_stage{};
  std::erase_if(findings, [&listed_of_stage, stage_cap](const Finding& finding) {
    // Counts first and compares after: a cap of 2 keeps the first two findings of a stage in
    // sorted order, and a cap of 0 removes them all. The counts are captured by reference so that
    // copies of the predicate share them.
    return ++listed_of_stage[finding.stage()] > stage_cap;
  });
}

const Finding* first_error(std::span<const Finding> findings) {
  // Takes the first in the order given. The result points into the caller's storage and is null
  // for an empty list or one with warnings alone.
  const auto error = std::ranges::find_if(findings, [](const Finding& f) { return !f.warning; });
  return error == findings.end() ? nullptr : &*error;
}

ExtFinding to_ext_finding(const Finding& finding) {
  // The error flag is the opposite of warning. The id, rule and help texts are not carried over.
  return ExtFinding{std::string(finding.code()), !finding.warning, finding.pointer, finding.message,
                    finding.hint};
}

core::Json ext_finding_to_value(const ExtFinding& finding) {
  core::Json value = core::Json::object();
  value["code"] = finding.code;
  value["error"] = finding.error;
  value["pointer"] = finding.pointer;
  value["message"] = finding.message;
  value["hint"] = finding.hint;
  return value;
}

}  // namespace tavoro::ext
