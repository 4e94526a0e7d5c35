// The assistant's read catalogues (entities, metrics, reports, checks,
// explanations, resolvers), written into the interface's catalogue module.
#pragma once

#include <string>

namespace tavoro::tools {

// Appends the row types and the six tables, rows in the engine's order.
void append_read_catalogues(std::string& out);

}  // namespace tavoro::tools
