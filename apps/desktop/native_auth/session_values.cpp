// Session token form and the pending-revocation list.
#include "desktop/native_auth/session_values.hpp"

#include <algorithm>
#include <iterator>

namespace tavoro::desktop::native_auth {

bool is_session_token(std::string_view text) {
  if (text.size() < kMinSessionTokenChars || text.size() > kMaxSessionTokenChars) return false;
  // Explicit ranges keep the answer independent of the locale. Line feeds and carriage returns
  // fall outside them, so a token that passes comes back unchanged from join_revoke_list and
  // parse_revoke_list.
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

std::vector<std::string> parse_revoke_list(std::string_view text) {
  std::vector<std::string> tokens;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    // Without a further line feed, `line` already holds the whole rest, and emptying `text` ends
    // the loop.
    text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) tokens.emplace_back(line);
  }
  return tokens;
}

std::string join_revoke_list(const std::vector<std::string>& tokens) {
  std::string text;
  for (const auto& token : tokens) {
    if (!text.empty()) text += '\n';
    text += token;
  }
  return text;
}

QueuedRevokes queue_revoke(std::vector<std::string> pending, std::string_view token) {
  // Erasing first keeps a repeated token from counting twice, so a repeat in a full list pushes
  // nothing out. `token` must not view a string of the vector moved into `pending`, because this
  // step changes those strings.
  std::erase(pending, token);
  pending.emplace_back(token);
  QueuedRevokes out;
  // The sizes are unsigned, so the comparison keeps a short list from wrapping around; 9 tokens
  // give 1, and 8 or fewer give 0.
  const std::size_t excess =
      pending.size() > kMaxPendingRevokes ? pending.size() - kMaxPendingRevokes : 0;
  const auto cut = pending.begin() + static_cast<std::ptrdiff_t>(excess);
  out.dropped.assign(std::make_move_iterator(pending.begin()), std::make_move_iterator(cut));
  out.pending.assign(std::make_move_iterator(cut), std::make_move_iterator(pending.end()));
  return out;
}

std::vector<std::string> without_done(const std::vector<std::string>& pending,
                                      const std::vector<std::string>& done) {
  std::vector<std::string> kept;
  for (const auto& token : pending) {
    // Tokens in `done` that `pending` lacks have no effect.
    if (std::find(done.begin(), done.end(), token) == done.end()) kept.push_back(token);
  }
  return kept;
}

}  // namespace tavoro::desktop::native_auth
