// The texts of the session entries: the session token's form, and the list of
// tokens still to be signed out at the service (`session-revoke`), newest last.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::desktop::native_auth {

inline constexpr std::size_t kMinSessionTokenChars = 16;
inline constexpr std::size_t kMaxSessionTokenChars = 256;
inline constexpr std::size_t kMaxPendingRevokes = 8;

// 16 to 256 characters, each an ASCII letter, a digit, "-", "_" or ".".
bool is_session_token(std::string_view text);

// Lines split at line feeds, one carriage return dropped from each line's end,
// empty lines skipped.
std::vector<std::string> parse_revoke_list(std::string_view text);
// Joined by line feeds, none after the last.
std::string join_revoke_list(const std::vector<std::string>& tokens);

struct QueuedRevokes {
  std::vector<std::string> pending;  // what the entry keeps, at most 8, newest last
  std::vector<std::string> dropped;  // the oldest, pushed out past the limit
};

// Moves `token` to the end of `pending` (adding it when absent) and keeps the last 8.
QueuedRevokes queue_revoke(std::vector<std::string> pending, std::string_view token);

// `pending` without the tokens in `done`, in order.
std::vector<std::string> without_done(const std::vector<std::string>& pending,
                                      const std::vector<std::string>& done);

}  // namespace tavoro::desktop::native_auth
