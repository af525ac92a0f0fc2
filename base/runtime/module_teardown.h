// Teardowns that run when the calling module unloads (or at exit).
//
// The C++ runtime already runs each shared object's static destructors when
// it is unloaded, through __cxa_atexit keyed by that object's __dso_handle;
// registering on the same list makes a teardown run in order with them. The
// two names are the runtime's own and are declared here, in the one header
// that needs them.
#pragma once

extern "C" void* __dso_handle;
extern "C" int __cxa_atexit(void (*func)(void*), void* arg, void* dso) noexcept;

namespace qor_base {

// Runs callback(param) when the module that calls this unloads (or at exit),
// in reverse order of registration, interleaved with the teardown of that
// module's static objects. Inline, so that it names the caller's module.
inline void RegisterModuleTeardown(void (*callback)(void*), void* param) {
  __cxa_atexit(callback, param, &__dso_handle);
}

}  // namespace qor_base
