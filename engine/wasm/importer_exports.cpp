// The statement readers module's request entry: importers_request(name, arguments)
// over the memory handshake of module_memory.hpp.
#include "wasm/importer_calls.hpp"
#include "wasm/module_memory.hpp"

extern "C" __attribute__((export_name("importers_request"))) std::uint32_t importers_request(
    const char* name, std::uint32_t name_length, const char* args, std::uint32_t args_length) {
  return tavoro::wasm::answer_request(tavoro::wasm::importer_functions(), name, name_length, args,
                                      args_length);
}
