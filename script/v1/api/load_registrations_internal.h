// The factories the library registers when it loads: the system domain and
// the eight built-ins, in the language's order, each once per process
// however often this runs (the store runs it when it is made, the library's
// load-time initialiser once more). Called with the store being made, so it
// never reaches APIStore::GetInstance itself.
#pragma once

namespace qor_script_v1 {

class APIStore;

void RegisterLoadTimeFactories(APIStore& store);

}  // namespace qor_script_v1
