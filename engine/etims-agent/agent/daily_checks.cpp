// The daily KRA checks: the offset of KRA's clock from ours (every KRA date the
// agent sends is in KRA's time) and the software version KRA wants the client
// at. Each is asked at most once per KRA day once it has succeeded.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "etims-agent/agent/device_setup.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/ledger/ledger_state.hpp"
#include "etims-agent/time/kra_time.hpp"
#include "etims-agent/vault/vault.hpp"

namespace tavoro::etims {
namespace {

// A date-time member of `data` as KRA writes them; none when absent or unreadable.
std::optional<std::int64_t> kra_time_member(const core::Json& data, const char* name) {
  if (!data.is_object()) return std::nullopt;
  const auto it = data.find(name);
  if (it == data.end() || !it->is_string()) return std::nullopt;
  return parse_kra_datetime(it->get_ref<const std::string&>());
}

// The version KRA answered: `ver`, `version` or `fnlIntlVer` of `data.info`
// (or of `data` without `info`), the first that is a string.
std::optional<std::string> answered_version(const core::Json& data) {
  const core::Json* info = &data;
  if (data.is_object()) {
    if (const auto it = data.find("info"); it != data.end()) info = &*it;
  }
  if (!info->is_object()) return std::nullopt;
  for (const char* name : {"ver", "version", "fnlIntlVer"}) {
    const auto it = info->find(name);
    if (it != info->end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

struct DailyCheck {
  EtimsAgent& agent;
  const DeviceRow& device;
  std::string today;
  std::optional<EtimsAgentError> first_failure;

  void remember(EtimsAgentError error) {
    if (!first_failure) first_failure = std::move(error);
  }

  AgentResult<bool> done_today(std::string_view key) {
    const auto day = TAVORO_TRY(agent.store().agent_kv_get(key));
    return day && *day == today;
  }

  AgentStatus check_time(std::int64_t now) {
    const bool done = TAVORO_TRY(done_today(kDailyTimeKey));
    if (done) return {};
    auto answer = kra_request_checked(agent, device, "selectServerTime", "{}");
    if (!answer) {
      remember(std::move(answer).error());
      return {};
    }
    auto server = kra_time_member(answer->data.value(), "currentTime");
    if (!server) server = parse_kra_datetime(answer->result_dt);
    if (!server) return {};  // asked again on the next call
    TAVORO_TRY(update_device_row(agent.store(), ServerOffsetChange{*server - now}));
    return agent.store().agent_kv_set(kDailyTimeKey, today);
  }

  AgentStatus check_version(std::string_view version) {
    const bool done = TAVORO_TRY(done_today(kDailyVersionKey));
    if (done) return {};
    const StationKeys keys = TAVORO_TRY(etims_vault_keys(agent.vault(), device.device_id));
    const KraEnvironment environment = TAVORO_TRY(kra_environment(device.environment));
    std::string sent = newer_kra_version(device.kra_version, version);
    const KraLogger logger = [this](const RequestLogEntry& entry) {
      return agent.store().log_kra_request(entry, agent.clock().now_ms());
    };
    for (int request = 0; request < 2; ++request) {
      const std::string body =
          "tin=" + kra_form_encode(device.tin) + "&bhfId=" + kra_form_encode(device.bhf_id) +
          "&dvcSrlNo=" + kra_form_encode(device.serial) + "&fnlIntlVer=" + kra_form_encode(sent);
      auto answer = kra_result(kra_post(agent.transport(), agent.kra_urls(), "selectSwVersion",
                                        KraIdentity{device.tin, device.bhf_id, keys.cmc_key.view()},
                                        environment, body, logger, kKraForm));
      if (!answer) {
        remember(std::move(answer).error());
        return {};
      }
      TAVORO_TRY(agent.store().agent_kv_set(kDailyVersionKey, today));
      const auto answered = answered_version(answer->data.value());
      if (!answered || !parse_kra_version(*answered)) return {};
      TAVORO_TRY(update_device_row(agent.store(), KraVersionChange{*answered}));
      std::string newer = newer_kra_version(*answered, sent);
      if (newer == sent) return {};
      sent = std::move(newer);  // KRA knows a later one: tell it we are at that
    }
    return {};
  }
};

}  // namespace

std::string kra_form_encode(std::string_view value) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' || byte == '.' ||
                      byte == '_';
    if (kept) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::optional<std::vector<std::uint64_t>> parse_kra_version(std::string_view text) {
  text = core::trim_ascii_blanks(text);
  std::vector<std::uint64_t> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, dot - start);
    if (part.empty() || parts.size() == 6) return std::nullopt;
    std::uint64_t number = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (number > (UINT64_MAX - digit) / 10) return std::nullopt;  // beyond 64 bits
      number = number * 10 + digit;
    }
    parts.push_back(number);
    if (dot == text.size()) return parts;
    start = dot + 1;
  }
}

std::string newer_kra_version(std::optional<std::string_view> a, std::string_view b) {
  const auto left = a ? parse_kra_version(*a) : std::nullopt;
  if (!left) return std::string(core::trim_ascii_blanks(b));
  const auto right = parse_kra_version(b);
  if (!right) return std::string(core::trim_ascii_blanks(*a));
  for (std::size_t i = 0; i < left->size() && i < right->size(); ++i) {
    if ((*left)[i] != (*right)[i]) {
      return std::string(core::trim_ascii_blanks((*left)[i] > (*right)[i] ? *a : b));
    }
  }
  return std::string(core::trim_ascii_blanks(left->size() > right->size() ? *a : b));
}

AgentStatus daily_kra_checks(EtimsAgent& agent, const DeviceRow& device, std::string_view version,
                             std::int64_t now) {
  DailyCheck check{agent, device, format_kra_day(now), std::nullopt};
  TAVORO_TRY(check.check_time(now));
  TAVORO_TRY(check.check_version(version));
  if (!check.first_failure) return {};
  (void)update_device_row(
      agent.store(), ErrorTextChange{std::string(etims_agent_error_message(*check.first_failure))});
  return std::unexpected(std::move(*check.first_failure));
}

}  // namespace tavoro::etims
