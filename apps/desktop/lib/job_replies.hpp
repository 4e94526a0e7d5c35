// Turning the answer of a command's blocking job into the command's reply: the
// value as JSON (nothing as null) or the DesktopError; a job that throws is the
// job ending without an answer, which each command answers with its own code.
#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "core/json.hpp"
#include "desktop/lib/desktop_error.hpp"
#include "desktop/lib/host_commands.hpp"

namespace tavoro::desktop {

CommandReply value_reply(const std::string& text);
CommandReply value_reply(const std::optional<std::string>& text);
CommandReply value_reply(bool value);
CommandReply value_reply(const core::Json& value);

template <class Job>
CommandReply job_reply(DesktopErrorCode abnormal, Job&& job) {
  try {
    auto result = job();
    if (!result) return CommandReply::failure(result.error());
    if constexpr (std::is_void_v<typename decltype(result)::value_type>) {
      return CommandReply::null();
    } else {
      return value_reply(*result);
    }
  } catch (...) {
    return CommandReply::failure(desktop_error(abnormal));
  }
}

}  // namespace tavoro::desktop
