#include "db/hr_links/effective_pack.hpp"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"
#include "db/base/change_mark.hpp"
#include "db/base/company_pack.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/hr_links/holidays.hpp"
#include "db/hr_links/pack_record.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kRuleTextsQuery =
    "SELECT (SELECT value FROM meta WHERE key=?) AS company,"
    " (SELECT data_json FROM hr_settings WHERE id=1) AS settings";
constexpr std::uint32_t kMaxRestDayEvery = 31;
constexpr std::uint32_t kMaxOvertimeBps = 50'000;

std::string field_in_quotes(std::string_view field) {
  return "\"" + std::string(field) + "\"";
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The field's tokens: full stops and slashes both separate, and within a token
// "~1" stands for "/" and "~0" for "~", as in a JSON Pointer.
std::vector<std::string> path_tokens(std::string_view field) {
  std::vector<std::string> tokens(1);
  for (const char c : field) {
    if (c == '.' || c == '/') {
      tokens.emplace_back();
    } else {
      tokens.back().push_back(c);
    }
  }
  for (std::string& token : tokens) token = replace_all(replace_all(token, "~1", "/"), "~0", "~");
  return tokens;
}

// "0", or digits without a leading 0.
std::optional<std::size_t> list_position(std::string_view token) {
  if (token.empty() || token.size() > 9 || (token.size() > 1 && token[0] == '0')) {
    return std::nullopt;
  }
  std::size_t position = 0;
  for (const char c : token) {
    if (!is_ascii_digit(c)) return std::nullopt;
    position = position * 10 + static_cast<std::size_t>(c - '0');
  }
  return position;
}

// The place the field names, only where it already exists.
core::Json* place_at(core::Json& pack, std::string_view field) {
  core::Json* at = &pack;
  for (const std::string& token : path_tokens(field)) {
    if (at->is_object()) {
      const auto member = at->find(token);
      if (member == at->end()) return nullptr;
      at = &*member;
    } else if (at->is_array()) {
      const std::optional<std::size_t> position = list_position(token);
      if (!position || *position >= at->size()) return nullptr;
      at = &(*at)[*position];
    } else {
      return nullptr;
    }
  }
  return at;
}

// Whether `after` holds a flag named like "verified" that is true where
// `before`, at the same place, does not hold true. Places are member names and
// list positions, so a record or list given whole cannot vouch for legal
// research either: a new list element's flags count as unverified before.
bool marks_verified(const core::Json& before, const core::Json& after) {
  static const core::Json kNothing;
  if (after.is_object()) {
    for (const auto& [name, value] : after.items()) {
      const auto was = before.is_object() ? before.find(name) : before.end();
      const core::Json& old = before.is_object() && was != before.end() ? *was : kNothing;
      const bool flag = ascii_lower(name).find("verified") != std::string::npos;
      if (flag && value.is_boolean() && value.get<bool>() &&
          !(old.is_boolean() && old.get<bool>())) {
        return true;
      }
      if (marks_verified(old, value)) return true;
    }
  } else if (after.is_array()) {
    for (std::size_t i = 0; i < after.size(); ++i) {
      const core::Json& old = before.is_array() && i < before.size() ? before[i] : kNothing;
      if (marks_verified(old, after[i])) return true;
    }
  }
  return false;
}

core::Status apply_override(const core::Json& base, core::Json& pack, const Override& item) {
  TAVORO_TRY(check_required_text(item.note, kMaxOverrideNoteBytes,
                                 "Add a note for the country default override"));
  if (ascii_lower(item.field).find("verified") != std::string::npos) {
    return std::unexpected(
        core::invalid_input("An override cannot mark legal research as verified"));
  }
  core::Json* place = place_at(pack, item.field);
  if (place == nullptr) return std::unexpected(core::invalid_input("Unknown country default"));
  *place = item.value;
  if (marks_verified(base, pack)) {
    return std::unexpected(
        core::invalid_input("An override cannot mark legal research as verified"));
  }
  return {};
}

bool rates_in_range(const pack_ke::HrPack& pack) {
  const pack_ke::OvertimeRates& rates = pack.overtime_bps;
  return pack.rest_day_every <= kMaxRestDayEvery && rates.weekday <= kMaxOvertimeBps &&
         rates.rest_day <= kMaxOvertimeBps && rates.holiday <= kMaxOvertimeBps;
}

core::Result<pack_ke::HrPack> read_patched_pack(const core::Json& pack) {
  core::Result<pack_ke::HrPack> effective = read_hr_pack(pack);
  if (!effective) {
    return std::unexpected(core::invalid_input("Check the country default value and unit"));
  }
  if (!rates_in_range(*effective)) {
    return std::unexpected(core::invalid_input("Check the rest-day interval and overtime rates"));
  }
  // What the readers work out from the rules is worked out here too, so a
  // rule they would refuse is refused at the save, by the override's name.
  TAVORO_TRY(check_pack_holidays(effective->holidays));
  return effective;
}

// The company's pack with the overrides applied one by one, each checked as it
// is applied, so a refusal names the override that caused it.
core::Result<pack_ke::HrPack> pack_with_overrides(BooksContext& books,
                                                  std::span<const Override> overrides,
                                                  bool stored) {
  const std::optional<std::string> pack_id = TAVORO_TRY(company_pack_id(books));
  pack_ke::HrPack base = pack_id == "ke" ? pack_ke::ke_hr_pack() : empty_hr_pack();
  if (overrides.empty()) return base;
  const core::Json unpatched = pack_ke::serialize_hr_pack(base);
  core::Json pack = unpatched;
  std::optional<pack_ke::HrPack> effective;
  for (const Override& item : overrides) {
    const core::Status applied = apply_override(unpatched, pack, item);
    if (!applied) {
      return std::unexpected(
          pack_override_refusal(field_in_quotes(item.field), applied.error(), stored));
    }
    core::Result<pack_ke::HrPack> read = read_patched_pack(pack);
    if (!read)
      return std::unexpected(
          pack_override_refusal(field_in_quotes(item.field), read.error(), stored));
    effective = std::move(*read);
  }
  return std::move(*effective);
}

// The last rules worked out on this book and the texts they came from.
struct EffectivePackMemo {
  ChangeMark mark;
  std::optional<std::string> company;
  std::optional<std::string> settings;
  std::shared_ptr<const pack_ke::HrPack> pack;
};

// The company record's and the stored HR settings' texts, in one read.
core::Status read_rule_texts(BooksContext& books, std::optional<std::string>& company,
                             std::optional<std::string>& settings) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, kRuleTextsQuery, {SqlValue(std::string(kCompanyMetaKey))}));
  if (!row) return std::unexpected(core::storage_error());
  company = TAVORO_TRY(row_text(*row, "company"));
  settings = TAVORO_TRY(row_text(*row, "settings"));
  return {};
}

// The company's pack with the overrides of the stored settings text applied.
core::Result<pack_ke::HrPack> effective_hr_pack_of(BooksContext& books,
                                                   const std::optional<std::string>& text) {
  std::vector<Override> overrides;
  if (text) {
    const core::Json settings = core::parse_json(*text);
    if (settings.is_discarded()) return std::unexpected(core::storage_error());
    const auto listed = settings.is_object() ? settings.find("packOverrides") : settings.end();
    if (listed != settings.end() && listed->is_array()) {
      for (std::size_t position = 0; position < listed->size(); ++position) {
        const core::Json& element = (*listed)[position];
        core::Result<Override> item = read_override(element);
        if (!item) return std::unexpected(unreadable_override_refusal(element, position));
        overrides.push_back(std::move(*item));
      }
    }
  }
  return pack_with_overrides(books, overrides, true);
}

}  // namespace

core::Status check_pack_overrides(BooksContext& books, std::span<const Override> overrides) {
  TAVORO_TRY(pack_with_overrides(books, overrides, false));
  return {};
}

core::Result<pack_ke::HrPack> effective_hr_pack(BooksContext& books) {
  const std::shared_ptr<const pack_ke::HrPack> pack = TAVORO_TRY(shared_effective_hr_pack(books));
  return *pack;
}

core::Result<std::shared_ptr<const pack_ke::HrPack>> shared_effective_hr_pack(BooksContext& books) {
  EffectivePackMemo& memo = books.state<EffectivePackMemo>();
  const ChangeMark mark = change_mark(books.connection);
  if (memo.pack && memo.mark == mark) return memo.pack;
  std::optional<std::string> company;
  std::optional<std::string> settings;
  TAVORO_TRY(read_rule_texts(books, company, settings));
  if (!memo.pack || memo.company != company || memo.settings != settings) {
    pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack_of(books, settings));
    memo.pack = std::make_shared<const pack_ke::HrPack>(std::move(pack));
    memo.company = std::move(company);
    memo.settings = std::move(settings);
  }
  memo.mark = mark;
  return memo.pack;
}

}  // namespace tavoro::db
