// The reading phase of a validation: how large the text is, whether it is
// strict JSON (and, when it is not, which of the usual slips of a hand-edited
// file it shows), and whether it holds an object.
#include "ext/validate/manifest_reading.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/json_text.hpp"

namespace tavoro::ext {
namespace {

// One pass from the first byte, telling the slips a strict reader refuses
// without naming: comments, trailing commas and single-quoted strings.
std::optional<std::string_view> non_strict_kind(std::string_view text) {
  bool in_string = false;
  bool escaped = false;
  char last_significant = '\0';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
        last_significant = c;
      }
      continue;
    }
    switch (c) {
      case '\t':
      case '\n':
      case '\f':
      case '\r':
      case ' ':
        break;
      case '"':
        in_string = true;
        break;
      case '\'':
        return "single-quoted string";
      case '/':
        if (i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) return "comment";
        last_significant = c;
        break;
      case ']':
      case '}':
        if (last_significant == ',') return "trailing comma";
        last_significant = c;
        break;
      default:
        last_significant = c;
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<core::Json, Finding> read_manifest_json(std::string_view text) {
  if (text.size() > kMaxManifestTextBytes) {
    return std::unexpected(
        new_finding(FindingCode::BlockTooLarge, "", std::to_string(text.size()) + " bytes"));
  }
  auto value = core::read_value_tree(text);
  if (!value) {
    const core::ReadError& error = value.error();
    std::string detail;
    if (const auto kind = non_strict_kind(text)) {
      detail = std::string(*kind) + " at line " + std::to_string(error.line);
    } else {
      detail = error.message + " at line " + std::to_string(error.line) + " column " +
               std::to_string(error.column);
    }
    return std::unexpected(new_finding(FindingCode::ParseJsonc, "", detail));
  }
  if (!value->is_object()) {
    return std::unexpected(
        new_finding(FindingCode::ParseJsonc, "", "the manifest must be a JSON object"));
  }
  return std::move(*value);
}

}  // namespace tavoro::ext
