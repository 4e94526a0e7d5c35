# nlohmann's json.hpp as every target includes it: the installed header without
# its `_json` literal operator. That operator's inline body parses text into the
# library's other value type (nlohmann::json), so every unit that includes the
# header instantiates that type's parser, lexer and DOM builder at its end, over
# a precompiled header too (the header keeps only the request): an empty unit
# over the engine's precompiled header compiled in 0.6 s with it and 0.2 s
# without, and a build has some three hundred units. No code of ours writes the
# literal (text is parsed through core::parse_json); code that does fails to
# compile, naming the operator. The `_json_pointer` literal, which instantiates
# next to nothing, stays. The copy is written to the build folder, again only
# when the installed header's text changes; the library's other headers are
# read where they are installed.
find_path(TAVORO_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(tavoro_json_installed "${TAVORO_JSON_INCLUDE}/nlohmann/json.hpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${tavoro_json_installed}")
file(READ "${tavoro_json_installed}" tavoro_json_text)

# Each piece must be found once, as the installed version (3.11) writes it, so
# that another version of the header stops the configuration instead of keeping
# the literal unnoticed.
set(tavoro_json_cut_operator [[
JSON_HEDLEY_NON_NULL(1)
inline nlohmann::json operator "" _json(const char* s, std::size_t n)
{
    return nlohmann::json::parse(s, s + n);
}
]])
set(tavoro_json_cut_using [[
    using nlohmann::literals::json_literals::operator "" _json; // NOLINT(misc-unused-using-decls,google-global-names-in-headers)
]])
# Their text holds semicolons, so they are named rather than listed.
foreach(cut_name IN ITEMS tavoro_json_cut_operator tavoro_json_cut_using)
  string(FIND "${tavoro_json_text}" "${${cut_name}}" first)
  string(FIND "${tavoro_json_text}" "${${cut_name}}" last REVERSE)
  if(first LESS 0 OR NOT first EQUAL last)
    message(FATAL_ERROR "${tavoro_json_installed} does not hold this text once:\n${${cut_name}}\n"
                        "cmake/JsonHeader.cmake knows nlohmann JSON 3.11's header")
  endif()
  string(REPLACE "${${cut_name}}" "\n" tavoro_json_text "${tavoro_json_text}")
endforeach()

set(tavoro_json_root "${PROJECT_BINARY_DIR}/json_header")
set(tavoro_json_copy "${tavoro_json_root}/nlohmann/json.hpp")
set(tavoro_json_old "")
if(EXISTS "${tavoro_json_copy}")
  file(READ "${tavoro_json_copy}" tavoro_json_old)
endif()
if(NOT tavoro_json_old STREQUAL tavoro_json_text)
  file(WRITE "${tavoro_json_copy}" "${tavoro_json_text}")
endif()
include_directories(BEFORE SYSTEM "${tavoro_json_root}")
