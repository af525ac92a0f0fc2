// Teardowns that run when the calling module unloads (or at exit).
//
// The C++ runtime already runs each shared object's static destructors when
// it is unloaded, through __cxa_atexit keyed by that object's __dso_handle;
// registering on the same list makes a teardown run in order with them. The
// two names are the runtime's own and are declared here, in the one header
// that needs them.
//
// The order: at exit every registered teardown runs, newest first, whatever
// module registered it; a module that unloads earlier runs its own first.
// A module's load-time statics register before anything of the modules that
// need it, and so go after all of theirs. The table schema pool is such a
// static of libqor_base.so, so tables may be held in statics anywhere above.
#pragma once

// As GCC declares it itself for a static with a destructor (C++ linkage,
// hidden: each module's own), so that this header may follow such a static.
extern void* __dso_handle __attribute__((visibility("hidden")));
extern "C" int __cxa_atexit(void (*func)(void*), void* arg, void* dso) noexcept;

namespace qor_base {

// Runs callback(param) when the module that calls this unloads (or at exit),
// in reverse order of registration, interleaved with the teardown of that
// module's static objects. Inline, so that it names the caller's module.
inline void RegisterModuleTeardown(void (*callback)(void*), void* param) {
  __cxa_atexit(callback, param, &__dso_handle);
}

}  // namespace qor_base
