// What the user reads when the ledger refuses a request. The ledger's own text
// may echo what it was sent, so the install token and every value sent under a
// secret's name are taken out, and a text that names a secret at all is
// replaced whole: the name alone says where a value would have stood.
#include <array>
#include <nlohmann/json.hpp>

#include "etims-agent/json/text_chars.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"

namespace tavoro::etims {
namespace {

constexpr std::string_view kDefaultRefusal =
    "Tavoro could not accept this eTIMS request. Check the details and try again.";
constexpr std::string_view kPrivate = "[private]";
constexpr std::size_t kRefusalChars = 300;
constexpr std::array<std::string_view, 5> kSecretNames{"ticket", "installToken", "cmcKey",
                                                       "signKey", "intrlKey"};

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string string_member(const core::Json& value, std::string_view name) {
  if (!value.is_object()) return {};
  const auto it = value.find(name);
  return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

EtimsAgentError ledger_refusal(const core::RawJson& reply, std::string_view authorization,
                               std::string_view request_body) {
  const core::Json& value = reply.value();
  const std::string kind = string_member(value, "error");
  if (kind == "lease_offline") return EtimsAgentError::lease_offline();
  if (kind == "revoked" || kind == "unauthorized") return EtimsAgentError::revoked();
  if (kind == "disabled") return EtimsAgentError::disabled();

  std::string message;
  if (const auto it = value.is_object() ? value.find("message") : value.end();
      value.is_object() && it != value.end() && it->is_string()) {
    message = it->get<std::string>();
  } else {
    message = kDefaultRefusal;
  }
  if (const auto dot = authorization.rfind('.'); dot != std::string_view::npos) {
    replace_all(message, authorization.substr(dot + 1), kPrivate);
  }
  const core::Json sent = core::parse_json(request_body);
  for (std::string_view name : kSecretNames) {
    if (message.find(name) != std::string::npos) message = kDefaultRefusal;
    replace_all(message, string_member(sent, name), kPrivate);
  }
  return EtimsAgentError::invalid_input(take_chars(message, kRefusalChars));
}

}  // namespace tavoro::etims
