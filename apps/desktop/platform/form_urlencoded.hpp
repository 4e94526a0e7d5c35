// application/x-www-form-urlencoded text: the query of a URL and the body of a
// form post, written and read as browsers do.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavoro::desktop::platform {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Names and values joined with "=" and "&"; a space becomes "+", and every byte
// other than ASCII letters, digits and "*-._" is percent-encoded in upper case.
std::string form_urlencode(const FormFields& fields);

// Splits at "&", skipping empty pairs; each pair splits at its first "=" (a
// missing "=" gives an empty value); "+" reads as a space and "%XX" as its byte,
// other "%" signs stay as they are. Names and values keep their order.
FormFields form_urldecode(std::string_view text);

}  // namespace tavoro::desktop::platform
