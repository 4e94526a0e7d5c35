// The JSON replies of job values.
#include "desktop/lib/job_replies.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::desktop {

// The text becomes one JSON string and is never parsed as JSON.
CommandReply value_reply(const std::string& text) {
  return CommandReply::json(core::Json(text));
}

// Only an absent text becomes null; a present but empty one stays an empty JSON string.
CommandReply value_reply(const std::optional<std::string>& text) {
  return text ? value_reply(*text) : CommandReply::null();
}

CommandReply value_reply(bool value) {
  return CommandReply::json(core::Json(value));
}

CommandReply value_reply(const core::Json& value) {
  return CommandReply::json(value);
}

}  // namespace tavoro::desktop
