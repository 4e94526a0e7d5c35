#include "ext/schema/committed_schema.hpp"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace tavoro::ext {
namespace committed_schema {

std::shared_ptr<const core::Json> parse_or_stop() {
  core::Json schema = core::parse_json(committed_manifest_schema_text());
  if (schema.is_discarded()) {
    std::fputs("committed schema is JSON\n", stderr);
    std::abort();
  }
  return std::make_shared<const core::Json>(std::move(schema));
}

}  // namespace committed_schema

std::shared_ptr<const core::Json> committed_manifest_schema() {
  // A function's static is initialised once, the other threads waiting for it.
  static const std::shared_ptr<const core::Json> kSchema = committed_schema::parse_or_stop();
  return kSchema;
}

}  // namespace tavoro::ext
