// Base64 decoding in the standard alphabet with padding (RFC 4648 section 4), as
// the signed bundle envelope and the minisign key and signature files use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavoro::desktop::screens {

// Nothing unless the text is canonical: a multiple of four characters, padding
// only at the end, no white space, and zero bits in what padding leaves over.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tavoro::desktop::screens
