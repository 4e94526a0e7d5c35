// Looks for listed terms in the texts people will read: a text is lower-cased
// with Unicode's full default mapping and cut into words, a one-word term must
// equal a whole word and any other term is sought as bytes of the lower-cased
// text. The copy checks of manifests use these, and so does anything else that
// must find the same terms the same way. Pure functions over UTF-8 text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::ext {

// The words of the text, lower-cased, in order, repeats kept. A word is a run
// of letters and digits (Unicode Alphabetic and the number categories) and
// hyphen-minus; everything else, apostrophes and other dashes included, parts
// words. No normalisation: a separate combining accent ends its word.
std::vector<std::string> copy_words(std::string_view text);

// Terms are given in lower case and never lower-cased here, so a term with a
// capital never matches. The empty term matches nothing.
bool copy_term_matches(std::string_view text, std::string_view term);

// The term exactly as passed when it matches; nothing otherwise.
std::optional<std::string> copy_term_found(std::string_view text, std::string_view term);

}  // namespace tavoro::ext
