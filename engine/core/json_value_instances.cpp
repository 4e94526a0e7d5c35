// The JSON value type's members, compiled here once (json_instances.hpp).
#include "core/json_instances.hpp"

template class nlohmann::basic_json<nlohmann::ordered_map>;
