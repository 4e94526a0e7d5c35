/*
 * Writes a line's dimension tags as a JSON object, leaving out the absent ones.
 */
#include "core/dims.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::core {

Json serialize_dims(const Dims& dims) {
  Json out = Json::object();
  // A present but empty tag is still written.
  if (dims.branch) out["branch"] = *dims.branch;
  if (dims.department) out["department"] = *dims.department;
  if (dims.project) out["project"] = *dims.project;
  return out;
}

}  // namespace tavoro::core
