#include "db/ai/run_values.hpp"

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kDayLength = 10;  // YYYY-MM-DD
// A journal entry's seal: the hash over its content, id and time.
constexpr std::string_view kSealMember = "hash";
constexpr std::string_view kPreviousSealMember = "prevHash";
constexpr std::string_view kPositionMember = "seq";
constexpr std::string_view kNumberMember = "number";
constexpr std::string_view kNextNumber = "next number";

std::optional<std::size_t> created_position(const std::string& text,
                                            std::span<const changes::AiCreatedRecord> created) {
  for (std::size_t i = 0; i < created.size(); ++i) {
    if (created[i].id == text) return i;
  }
  return std::nullopt;
}

std::optional<std::string> run_name(const std::string& text, const RunNames& names) {
  if (const auto position = created_position(text, names.created)) {
    return "$created:" + std::to_string(*position);
  }
  for (std::size_t i = 0; i < names.created.size(); ++i) {
    if (names.created[i].submission_id == text) return "$submission:" + std::to_string(i);
  }
  const auto minted = std::ranges::find(names.minted_ids, text);
  if (minted != names.minted_ids.end()) {
    return "$id:" + std::to_string(minted - names.minted_ids.begin());
  }
  if (std::ranges::find(names.clock_reads, text) != names.clock_reads.end()) {
    return text.substr(0, kDayLength);
  }
  return std::nullopt;
}

// An object that is a created record: the position of its `id`.
std::optional<std::size_t> created_record_position(const core::Json& object,
                                                   const RunNames& names) {
  const auto id = object.find("id");
  if (id == object.end() || !id->is_string()) return std::nullopt;
  return created_position(id->get_ref<const std::string&>(), names.created);
}

// The seals of the created records the values show, each with its record's
// position.
using RunSeals = std::vector<std::pair<std::string, std::size_t>>;

void gather_run_seals(const core::Json& value, const RunNames& names, RunSeals& seals) {
  if (value.is_array()) {
    for (const core::Json& element : value) gather_run_seals(element, names, seals);
    return;
  }
  if (!value.is_object()) return;
  if (const std::optional<std::size_t> record = created_record_position(value, names)) {
    const auto seal = value.find(kSealMember);
    if (seal != value.end() && seal->is_string()) {
      seals.emplace_back(seal->get<std::string>(), *record);
    }
  }
  for (const auto& [key, member] : value.items()) gather_run_seals(member, names, seals);
}

core::Json created_member_value(const std::string& key, const core::Json& member,
                                std::size_t position, const RunNames& names, const RunSeals& seals);

core::Json canonical_sealed_value(const core::Json& value, const RunNames& names,
                                  const RunSeals& seals) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (const std::optional<std::string> name = run_name(text, names)) return *name;
    const auto seal = std::ranges::find(seals, text, &RunSeals::value_type::first);
    if (seal != seals.end()) return "$created:" + std::to_string(seal->second) + ":hash";
    return value;
  }
  if (value.is_array()) {
    core::Json array = core::Json::array();
    for (const core::Json& element : value) {
      array.push_back(canonical_sealed_value(element, names, seals));
    }
    return array;
  }
  if (!value.is_object()) return value;
  std::vector<std::string> keys;
  keys.reserve(value.size());
  for (const auto& [key, member] : value.items()) keys.push_back(key);
  std::ranges::sort(keys);
  const std::optional<std::size_t> created = created_record_position(value, names);
  core::Json object = core::Json::object();
  for (const std::string& key : keys) {
    object[key] = created ? created_member_value(key, value.at(key), *created, names, seals)
                          : canonical_sealed_value(value.at(key), names, seals);
  }
  return object;
}

// What a created record draws from the books as they are when it is written:
// its place in the journal, the seal of the entry before it, its document
// number. Others' records written between the preview and the apply move them
// without changing what the record is, so they are named, not compared.
core::Json created_member_value(const std::string& key, const core::Json& member,
                                std::size_t position, const RunNames& names,
                                const RunSeals& seals) {
  const std::string prefix = "$created:" + std::to_string(position) + ":";
  if (key == kPositionMember && member.is_number_integer()) return prefix + key;
  if (key == kNumberMember && member.is_string()) return prefix + std::string(kNextNumber);
  core::Json canonical = canonical_sealed_value(member, names, seals);
  // The seal before a created entry is another created one's, or the books'.
  const bool books_seal = key == kPreviousSealMember && canonical.is_string() &&
                          !canonical.get_ref<const std::string&>().starts_with("$created:");
  return books_seal ? core::Json(prefix + key) : canonical;
}

}  // namespace

core::Result<std::vector<std::string>> load_created_seals(
    BooksContext& books, std::span<const changes::AiCreatedRecord> created) {
  std::vector<std::string> seals;
  seals.reserve(created.size());
  for (const changes::AiCreatedRecord& record : created) {
    std::string seal;
    if (record.table == "entries") {
      const SqlValue hash = TAVORO_TRY(
          query_scalar(books.connection, "SELECT hash FROM entries WHERE id=?", {record.id}));
      if (const auto* text = std::get_if<std::string>(&hash)) seal = *text;
    }
    seals.push_back(std::move(seal));
  }
  return seals;
}

core::Json canonical_run_value(const core::Json& value,
                               std::span<const changes::AiCreatedRecord> created) {
  return canonical_run_value(value,
                             RunNames{.created = created, .minted_ids = {}, .clock_reads = {}});
}

core::Json canonical_run_value(const core::Json& value, const RunNames& names) {
  return canonical_run_values(std::span(&value, 1), names).front();
}

std::vector<core::Json> canonical_run_values(std::span<const core::Json> values,
                                             const RunNames& names) {
  // A created record's seal is known wherever the values show the record, and
  // the next record of the chain names it too (an entry's prevHash).
  RunSeals seals;
  for (std::size_t i = 0; i < names.created_seals.size(); ++i) {
    if (!names.created_seals[i].empty()) seals.emplace_back(names.created_seals[i], i);
  }
  for (const core::Json& value : values) gather_run_seals(value, names, seals);
  std::vector<core::Json> canonical;
  canonical.reserve(values.size());
  for (const core::Json& value : values) {
    canonical.push_back(canonical_sealed_value(value, names, seals));
  }
  return canonical;
}

}  // namespace tavoro::db
