// The one request the sign-in listener accepts from the browser, and the exact
// bytes it answers with: "GET /cb?…code=<43 characters> HTTP/1.x" yields the code;
// anything else gets the 64-byte 404 answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavoro::desktop::native_auth {

inline constexpr std::size_t kOneTimeCodeChars = 43;

// "HTTP/1.1 404 Not Found", "Content-Length: 0", "Connection: close", each ended
// by CR LF, then an empty line: 64 bytes.
inline constexpr std::string_view kNotFoundAnswer =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// 43 characters, each an ASCII letter, a digit, "_" or "-".
bool is_one_time_code(std::string_view text);

// The code carried by the bytes read from one connection, or nothing when they
// are not a well-formed callback.
std::optional<std::string> callback_code(std::string_view request_bytes);

// The answer that sends the browser to `location` after the callback.
std::string see_other_answer(std::string_view location);

}  // namespace tavoro::desktop::native_auth
