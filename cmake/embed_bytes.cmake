# Joins the schema files, in the order given, into one C++ source that holds the
# text as bytes (so no character of the SQL needs escaping). A line break follows
# each file, so a file's last line never runs into the next file's first.
#   cmake -DSCHEMA_FILES="a.sql|b.sql" -DOUTPUT=<file.cpp> -P embed_schema.cmake
string(REPLACE "|" ";" files "${SCHEMA_FILES}")
set(hex "")
foreach(name IN LISTS files)
  file(READ "${name}" part HEX)
  string(APPEND hex "${part}0a")
endforeach()

# Sixteen bytes a line, each as a character literal.
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")

file(WRITE "${OUTPUT}.tmp"
"// Generated from engine/db/*/schema.sql by embed_schema.cmake; do not edit.
#include \"db/base/books_schema.hpp\"

namespace tavoro::db {
namespace {
constexpr char kSchemaBytes[] = {
${bytes}
};
}  // namespace

std::string_view books_schema_text() {
  return std::string_view(kSchemaBytes, sizeof kSchemaBytes);
}

}  // namespace tavoro::db
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
