/*
 * Builds one EtimsCodes set from KRA's code lists and item classes and keeps it in the agent's kv
 * store. refresh_kra_codes reads the cached text first; a fresh copy is decoded and returned
 * without a request. Otherwise it sends two requests in turn, passes both answers to
 * build_kra_codes and writes the set back with the time it was given. The helpers above them read
 * a missing or wrongly typed list as empty, so an odd answer gives a smaller set, not an error.
 */
#include "etims-agent/masterdata/code_lists.hpp"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/result.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/json/ordered_writer.hpp"
#include "etims-agent/masterdata/kra_fields.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/time/kra_time.hpp"

namespace tavoro::etims {
namespace {

// KRA marks what is out of use with the string "N"; anything else is in use.
bool kra_out_of_use(const core::Json& element) {
  if (!element.is_object()) return false;
  const auto it = element.find("useYn");
  return it != element.end() && it->is_string() && it->get_ref<const std::string&>() == "N";
}

const core::Json& kra_list_member(const core::Json& data, const char* name) {
  // Static because the function returns a reference: the fallback has to outlive the call. A list
  // that is found points into `data`, which the caller must keep alive while looping.
  static const core::Json kNoList = core::Json::array();
  if (!data.is_object()) return kNoList;
  const auto it = data.find(name);
  return it != data.end() && it->is_array() ? *it : kNoList;
}

std::vector<EtimsCodeEntry> code_entries(const core::Json& cls) {
  // The sort number is needed only here and is dropped once the entries are in order.
  struct Sorted {
    double order;
    EtimsCodeEntry entry;
  };
  std::vector<Sorted> sorted;
  for (const core::Json& detail : kra_list_member(cls, "dtlList")) {
    if (kra_out_of_use(detail)) continue;
    sorted.push_back({kra_field_number(detail, "srtOrd"),
                      {kra_field_text(detail, "cd"), kra_field_text(detail, "cdNm")}});
  }
  // Stable, so details of equal order stay as KRA sent them. Orders 10, "2", none and 1 come out
  // as none (read as 0), 1, "2", 10.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Sorted& a, const Sorted& b) { return a.order < b.order; });
  std::vector<EtimsCodeEntry> entries;
  entries.reserve(sorted.size());
  for (Sorted& one : sorted) entries.push_back(std::move(one.entry));
  return entries;
}

std::optional<EtimsTaxType> item_class_tax_type(const core::Json& element) {
  const std::string letter = kra_field_text(element, "taxTyCd");
  // Only a single letter is parsed; "AB" or a missing code means no tax type.
  if (letter.size() != 1) return std::nullopt;
  return parse_etims_tax_type(letter);
}

// `at` of the cache as a whole number of 64 bits; 0 when it is anything else.
std::int64_t cached_at(const core::Json& cache) {
  if (!cache.is_object()) return 0;
  const auto it = cache.find("at");
  if (it == cache.end()) return 0;
  // nlohmann's is_number_integer is true for unsigned numbers too, and its parser stores
  // non-negative ones as unsigned. A usual cache time therefore takes the second branch, which
  // checks the range before the cast.
  if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
  if (it->is_number_unsigned() &&
      it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(it->get<std::uint64_t>());
  }
  return 0;
}

bool codes_fresh(std::int64_t at, std::int64_t now) {
  if (at >= now) return true;  // a cache dated in the future counts as fresh
  // now - at without overflow: both sides are compared as unsigned distances.
  const auto age = static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(at);
  // Exactly a day is already stale: 86,399,999 ms is fresh, 86,400,000 ms is not.
  return age < static_cast<std::uint64_t>(kCodesFreshMs);
}

}  // namespace

KraDeviceRequest kra_device_request(EtimsAgent& agent, const DeviceRow& device) {
  return [&agent, &device](std::string_view endpoint,
                           std::string_view body) -> AgentResult<core::RawJson> {
    auto answer = TAVORO_TRY(kra_request_checked(agent, device, endpoint, body));
    return std::move(answer.data);
  };
}

std::string kra_fetched_at(std::int64_t ms) {
  std::string text = format_local_datetime(ms);
  // `%` keeps the sign in C++, so a time before 1970 needs the shift: -250 gives 750, while 250
  // gives 1250 and then 250 again.
  const std::int64_t fraction = ((ms % 1000) + 1000) % 1000;
  if (fraction != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%03d", static_cast<int>(fraction));
    text += digits;
  }
  return text + "+03:00";
}

EtimsCodes build_kra_codes(const core::Json& code_lists, const core::Json& item_classes,
                           std::int64_t now) {
  EtimsCodes codes;
  for (const core::Json& cls : kra_list_member(code_lists, "clsList")) {
    const std::string code = kra_field_text(cls, "cdCls");
    // A class in use whose dtlList is no list is still entered, with no entries.
    if (code.empty() || kra_out_of_use(cls)) continue;
    codes.code_lists[code] = code_entries(cls);  // a later class of the same code wins
  }
  for (const core::Json& element : kra_list_member(item_classes, "itemClsList")) {
    if (kra_out_of_use(element)) continue;
    std::string code = kra_field_text(element, "itemClsCd");
    if (code.empty()) continue;
    codes.item_classes.push_back(
        EtimsItemClass{std::move(code), kra_field_text(element, "itemClsNm"),
                       kra_field_number(element, "itemClsLvl"), item_class_tax_type(element)});
  }
  codes.fetched_at = kra_fetched_at(now);
  return codes;
}

AgentResult<EtimsCodes> refresh_kra_codes(AgentStore& store, const KraDeviceRequest& request,
                                          std::int64_t now) {
  const auto cached = TAVORO_TRY(store.agent_kv_get(kCodesKey));
  if (cached) {
    const core::Json cache = core::parse_json(*cached);
    // A cache that is not JSON is reported to the caller; KRA is not asked in its place.
    if (cache.is_discarded()) return std::unexpected(EtimsAgentError::storage_error());
    if (codes_fresh(cached_at(cache), now)) {
      const auto data = cache.find("data");
      if (data == cache.end()) return std::unexpected(EtimsAgentError::kra_unavailable());
      auto codes = read_record<EtimsCodes>(*data);
      if (!codes) return std::unexpected(EtimsAgentError::kra_unavailable());
      return std::move(*codes);
    }
  }

  // Both answers must arrive before anything is written, so a refusal of the second also discards
  // the first.
  const core::RawJson code_lists = TAVORO_TRY(request("selectCodeList", kKraWholeListsBody));
  const core::RawJson item_classes = TAVORO_TRY(request("selectItemClsList", kKraWholeListsBody));
  EtimsCodes codes = build_kra_codes(code_lists.value(), item_classes.value(), now);

  JsonWriter out;
  // `at` is the number freshness is judged by; fetchedAt inside `data` is the same moment as text.
  out.begin_object();
  out.plain_key("at");
  out.integer(now);
  out.plain_key("data");
  write_record(out, codes);
  out.end_object();
  // If this write fails, the caller gets the error and not the fetched set.
  TAVORO_TRY(store.agent_kv_set(kCodesKey, out.text()));
  return codes;
}

}  // namespace tavoro::etims
