// The JSON library's templates for the engine's one value type, compiled once:
// the precompiled headers of every build kind include this file, so no other
// unit instantiates what it declares here, and json_value_instances.cpp and
// json_text_instances.cpp define it. Every unit that built or read JSON compiled
// the whole of basic_json, its serializer and, where it parsed, the parser and
// lexer again, then instrumented them for the sanitizers: more than half the
// object code of a typical engine batch. Members the compiler inlines are still
// compiled where they are used; what stays out is everything it calls.
#pragma once

#include <nlohmann/json.hpp>

namespace tavoro::core::json_instances {
using Value = nlohmann::ordered_json;
// The input parse_json hands the parser: a run of bytes.
using TextInput = nlohmann::detail::iterator_input_adapter<const char*>;
}  // namespace tavoro::core::json_instances

extern template class nlohmann::basic_json<nlohmann::ordered_map>;
extern template class nlohmann::detail::serializer<tavoro::core::json_instances::Value>;
extern template class nlohmann::detail::json_sax_dom_parser<tavoro::core::json_instances::Value>;
extern template class nlohmann::detail::json_sax_dom_callback_parser<
    tavoro::core::json_instances::Value>;
extern template class nlohmann::detail::lexer<tavoro::core::json_instances::Value,
                                              tavoro::core::json_instances::TextInput>;
extern template class nlohmann::detail::parser<tavoro::core::json_instances::Value,
                                               tavoro::core::json_instances::TextInput>;
