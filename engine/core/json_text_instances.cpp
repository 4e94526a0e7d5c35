// Writing and reading JSON text, compiled here once (json_instances.hpp), and the
// engine's one way to parse.
#include "core/json.hpp"

#include "core/json_instances.hpp"

template class nlohmann::detail::serializer<tavoro::core::json_instances::Value>;
template class nlohmann::detail::json_sax_dom_parser<tavoro::core::json_instances::Value>;
template class nlohmann::detail::json_sax_dom_callback_parser<tavoro::core::json_instances::Value>;
template class nlohmann::detail::lexer<tavoro::core::json_instances::Value,
                                       tavoro::core::json_instances::TextInput>;
template class nlohmann::detail::parser<tavoro::core::json_instances::Value,
                                        tavoro::core::json_instances::TextInput>;

namespace tavoro::core {

Json parse_json(std::string_view text) {
  // An empty view may hold no pointer; the parser reads an empty run either way.
  const char* begin = text.empty() ? "" : text.data();
  return Json::parse(begin, begin + text.size(), nullptr, false);
}

}  // namespace tavoro::core
