// What a block says to the people who use it: no addresses and no markup or
// code in any text, and in the texts people read (names, summaries, labels,
// notices, purposes) short single lines of plain English, with no placeholder,
// reassurance, vendor or reserved name.
#include <optional>
#include <string>

#include "core/unicode_text.hpp"
#include "ext/copy/copy_terms.hpp"
#include "ext/validate/names/names.hpp"

namespace tavoro::ext {
namespace {

// These markers and the two lists below are searched as substrings of lower-cased text, so an
// entry with a capital letter could not match.
constexpr std::string_view kCopyAddressMarkers[] = {"http://", "https://", "www."};
constexpr std::string_view kCopyScriptMarkers[] = {"<script", "javascript:", "onerror="};
// The template forms reported as unescaped; plain double braces are not among them.
constexpr std::string_view kCopyTemplateMarkers[] = {"{{{", "{{&"};
// A pair counts when both words occur in the text, in whatever order and however far apart.
constexpr std::pair<std::string_view, std::string_view> kCopySqlWordPairs[] = {
    {"select", "from"}, {"insert", "into"}, {"drop", "table"}, {"delete", "from"}};
constexpr std::string_view kCopyPlaceholders[] = {"todo",   "tbd",         "fixme",    "xxx",
                                                  "lorem",  "placeholder", "changeme", "???",
                                                  "<name>", "example.com"};
// Cut out of a text before the Swahili word check, since a brand may contain a listed word as part
// of its name.
constexpr std::string_view kCopyBrandWords[] = {"m-pesa", "mpesa", "fuliza", "pochi la biashara",
                                                "tavoro"};
// Matched as whole words by equality, so a listed word inside a longer one does not count.
constexpr std::string_view kCopySwahiliWords[] = {
    "na",         "ya",          "wa",     "kwa",    "hii",    "hiyo",   "gari",   "magari",
    "mafuta",     "lipa",        "malipo", "bei",    "habari", "asante", "karibu", "mteja",
    "wateja",     "bidhaa",      "ankara", "risiti", "duka",   "pesa",   "deni",   "madeni",
    "mfanyakazi", "wafanyakazi", "kazi",   "siku",   "mwezi",  "jumla",  "hesabu", "akaunti",
    "ombi",       "maombi",      "idhini", "kataa",  "kubali", "tuma",   "ongeza", "futa",
    "hifadhi",    "jina",        "tarehe", "kiasi",  "lita",   "dereva", "safari", "shule",
    "ada",        "mkopo",       "mikopo", "zana",   "chombo", "vyombo", "sawa",   "ndiyo",
    "hapana",     "tafadhali",   "leo",    "kesho",  "jana",   "wiki",   "mwaka"};
// The first matching entry is the one reported, so a longer phrase belongs before its own part:
// "safe and secure" stands ahead of "secure".
constexpr std::string_view kCopyReassurance[] = {
    "don't worry",  "do not worry", "no need to worry", "rest assured",    "stays on this device",
    "never leaves", "we never",     "100% safe",        "safe and secure", "secure",
    "encrypted",    "private",      "guaranteed",       "trust us"};
constexpr std::string_view kCopyAiVendors[] = {"openai", "chatgpt",   "gpt-",    "gpt4",
                                               "claude", "anthropic", "gemini",  "copilot",
                                               "llama",  "mistral",   "deepseek"};
constexpr std::string_view kCopyReservedNames[] = {"tavoro", "morvanta", "kra",
                                                   "etims",  "m-pesa",   "mpesa"};

// `lowered` must already be lower case; nothing is folded here.
bool copy_holds_any(std::string_view lowered, std::span<const std::string_view> markers) {
  return std::ranges::any_of(
      markers, [lowered](std::string_view m) { return lowered.find(m) != std::string_view::npos; });
}

// Plain range tests accept a negative char, as the bytes of non-ASCII text can be, where
// std::isalnum would be undefined.
bool copy_is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool copy_is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A tag: "<" opening a word or a closing slash, with a ">" after it; "a < b"
// is a comparison, not markup.
bool copy_holds_markup(std::string_view lowered) {
  for (std::size_t i = 0; i + 1 < lowered.size(); ++i) {
    if (lowered[i] != '<') continue;
    // In "x<y and y>z" the "<" directly follows a letter and is passed over; without this test the
    // later ">" would make the comparison look like a tag.
    if (i > 0 && copy_is_ascii_alnum(lowered[i - 1])) continue;
    const char next = lowered[i + 1];
    if (next != '/' && !copy_is_ascii_letter(next)) continue;
    if (lowered.find('>', i) != std::string_view::npos) return true;
  }
  return false;
}

// Returns the first kind that matches, so a text yields at most one executable-content finding and
// "<script" is named "script" rather than "markup". The views returned are string literals and
// outlive the call.
std::optional<std::string_view> copy_code_kind(std::string_view text, std::string_view lowered) {
  if (copy_holds_any(lowered, kCopyScriptMarkers)) return "script";
  if (copy_holds_any(lowered, kCopyTemplateMarkers)) return "unescaped template";
  if (copy_holds_markup(lowered)) return "markup";
  const std::vector<std::string> words = copy_words(text);
  const auto has = [&words](std::string_view word) {
    return std::ranges::find(words, word) != words.end();
  };
  for (const auto& [first, second] : kCopySqlWordPairs) {
    if (has(first) && has(second)) return "SQL";
  }
  return std::nullopt;
}

// Decides by pointer which texts count as copy for people to read, and how long they may be.
// "/views/0/label" ends in "label" and gets 40; "text" gets 120 only below a "/notify/" part. No
// value means check_copy_text is not run on the text.
std::optional<std::size_t> copy_limit(std::string_view pointer) {
  if (pointer == "/name") return 40;
  // If there is no slash, rfind gives npos and adding 1 wraps to 0, so the whole pointer is taken.
  const std::string_view last = pointer.substr(pointer.rfind('/') + 1);
  if (last == "summary" || last == "purpose") return 120;
  if (last == "label" || last == "one" || last == "many") return 40;
  if (last == "text" && pointer.find("/notify/") != std::string_view::npos) return 120;
  return std::nullopt;
}

// The result is the term from the list, not the matching stretch of the text, so it stays valid
// after the text is gone.
std::optional<std::string_view> copy_first_term(std::string_view text,
                                                std::span<const std::string_view> terms) {
  for (const std::string_view term : terms) {
    if (copy_term_matches(text, term)) return term;
  }
  return std::nullopt;
}

// Takes its text by value because it edits the copy while removing brands.
std::optional<std::string> first_swahili_word(std::string lowered) {
  for (const std::string_view brand : kCopyBrandWords) {
    for (std::size_t at = lowered.find(brand); at != std::string::npos;
         at = lowered.find(brand, at + 1)) {
      // A space takes the brand's place so that the words on either side do not run together. The
      // search resumes at `at + 1`, just past that space.
      lowered.replace(at, brand.size(), " ");
    }
  }
  for (std::string& word : copy_words(lowered)) {
    if (std::ranges::find(kCopySwahiliWords, word) != std::end(kCopySwahiliWords))
      return std::move(word);
  }
  return std::nullopt;
}

bool copy_equals_ignoring_case(std::string_view a, std::string_view b) {
  return core::to_ascii_upper(a) == core::to_ascii_upper(b);
}

// The checks do not exclude one another: a text that is too long and holds a placeholder gets both
// findings.
void check_copy_text(ValidationContext& context, const PointedText& item, std::size_t limit) {
  const std::string& text = item.text;
  const std::size_t characters = core::code_point_count(text);
  // The limit counts code points, not bytes, so accented letters cost no extra. A line break gives
  // the same finding even in a short text, which is why the message ends in "on one line".
  if (characters > limit || text.find('\n') != std::string::npos) {
    context.add(FindingCode::CopyLength, item.pointer,
                std::to_string(characters) + " characters, the limit is " + std::to_string(limit) +
                    " on one line");
  }
  if (const auto placeholder = copy_first_term(text, kCopyPlaceholders)) {
    context.add(FindingCode::Placeholder, item.pointer, *placeholder);
  }
  if (const auto word = first_swahili_word(core::to_unicode_lower(text))) {
    context.add(FindingCode::CopyLanguage, item.pointer, *word);
  }
  // At most one banned-copy finding per text: a vendor is looked for only when no reassurance
  // phrase was found.
  if (const auto phrase = copy_first_term(text, kCopyReassurance)) {
    context.add(FindingCode::CopyBanned, item.pointer, *phrase);
  } else if (const auto vendor = copy_first_term(text, kCopyAiVendors)) {
    context.add(FindingCode::CopyBanned, item.pointer, *vendor);
  }
  // Notices and purposes may mention a reserved name; the checks above still apply to them.
  const bool exempt = item.pointer.find("/notify/") != std::string::npos ||
                      std::string_view(item.pointer).ends_with("/purpose");
  if (context.options.allow_reserved_names || exempt) return;
  if (const auto reserved = copy_first_term(text, kCopyReservedNames)) {
    context.add(FindingCode::NameReserved, item.pointer, *reserved);
    return;
  }
  const std::string_view trimmed = core::trim_ascii_blanks(text);
  // Unlike the reserved terms, a catalogue block's name counts only when it is the whole text,
  // apart from outer blanks and case. The returns keep it to one reserved-name finding per text.
  for (const BlockInfo& block : context.catalogue.blocks) {
    if (!copy_equals_ignoring_case(trimmed, block.name)) continue;
    context.add(FindingCode::NameReserved, item.pointer, block.name);
    return;
  }
}

}  // namespace

void check_manifest_copy(ValidationContext& context) {
  for (const PointedText& item : collect_string_values(context.value, "")) {
    // The schema id has a check of its own in check_manifest_keys, so it is kept out of the
    // address test here.
    if (item.pointer == "/$schema") continue;
    const std::string lowered = core::to_unicode_lower(item.text);
    if (copy_holds_any(lowered, kCopyAddressMarkers) ||
        lowered.find("ftp://") != std::string::npos) {
      context.add(FindingCode::UrlForbidden, item.pointer, item.text);
    }
    // The original text goes along with the lowered one, because copy_words is given the text as
    // written.
    if (const auto kind = copy_code_kind(item.text, lowered)) {
      context.add(FindingCode::ExecutableContent, item.pointer, *kind);
    }
    // Addresses and code are looked for in each string collected; the wording rules apply only
    // where copy_limit gives a limit.
    if (const auto limit = copy_limit(item.pointer)) check_copy_text(context, item, *limit);
  }
}

}  // namespace tavoro::ext
