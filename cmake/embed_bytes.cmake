# Joins files, in the order given, into one C++ source that holds their text
# as bytes (so no character of it needs escaping), behind one function that
# answers it as a std::string_view. A line break follows each file, so a
# file's last line never runs into the next file's first.
#   cmake -DFILES="a.sql|b.sql" -DOUTPUT=<file.cpp> -DHEADER=<dir/name.hpp>
#         -DNAMESPACE=<tavoro::x> -DFUNCTION=<name> -DFROM=<what, for the note>
#         -P cmake/embed_bytes.cmake
string(REPLACE "|" ";" files "${FILES}")
set(hex "")
foreach(name IN LISTS files)
  file(READ "${name}" part HEX)
  string(APPEND hex "${part}0a")
endforeach()

# Sixteen bytes a line, each as a character literal.
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${FROM} by cmake/embed_bytes.cmake; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {
namespace {
constexpr char kEmbeddedBytes[] = {
${bytes}
};
}  // namespace

std::string_view ${FUNCTION}() {
  return std::string_view(kEmbeddedBytes, sizeof kEmbeddedBytes);
}

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
