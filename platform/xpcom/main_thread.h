// The component runtime's life and its main thread.
//
// The embedder (the browser, or a test) starts the runtime on the thread that
// is to be its main thread, pumps it there, and stops it there. Components
// hand work to the main thread with NS_DispatchToMainThread from any thread;
// it runs only when the embedder pumps, in dispatch order (so in order for
// each dispatching thread). A pump runs what was queued when it began: work
// dispatched by a running task waits for the next pump.
//
// Stopping releases every task still queued without running it; from then
// on (and before any start) dispatching and creating components answer
// NS_ERROR_FAILURE, and a task offered is released. The runtime may be
// started again, on any thread, which becomes the new main thread.
//
// At most kMaxQueuedRunnables tasks wait at once; a dispatch beyond them
// answers NS_ERROR_OUT_OF_MEMORY (and says so on the debug output), so a
// component that floods a main thread which does not pump loses work
// visibly instead of growing without end.
//
// The functions marked "main thread" do nothing (false, 0) on another thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/event.h"
#include "platform/xpcom/runnable.h"
#include "qor_platform_export.h"

namespace xpcom {

constexpr uint32_t NS_DISPATCH_NORMAL = 0;

// Queues `event` for the main thread, holding one reference until it has run
// or been dropped. NS_OK; NS_ERROR_INVALID_ARG for a null event or flags other
// than NS_DISPATCH_NORMAL; NS_ERROR_FAILURE while the runtime is not running;
// NS_ERROR_OUT_OF_MEMORY when the queue is full. On failure the event gets
// one AddRef and one Release, so a task nobody else holds is deleted.
QOR_PLATFORM_API nsresult NS_DispatchToMainThread(nsIRunnable* event,
                                                  uint32_t flags = NS_DISPATCH_NORMAL);

}  // namespace xpcom

namespace qor_platform {

constexpr size_t kMaxQueuedRunnables = 100000;

// Starts the runtime (the registry with the runtime's own classes, and the
// main thread's queue) with the calling thread as its main thread; false
// when it is running already.
QOR_PLATFORM_API bool StartComponentRuntime();
// Main thread: releases the queued tasks without running them, then lets
// every registered module go (its unload hook, its last reference, its
// library). No object of a component library may outlive this, and no
// other thread may still be creating one. False when not running, and
// inside a pump (a task cannot stop the runtime under its own pump).
QOR_PLATFORM_API bool StopComponentRuntime();
QOR_PLATFORM_API bool ComponentRuntimeRunning();

// Main thread: runs the tasks queued so far, in order, and gives each up;
// returns how many ran. A task may pump again (a nested pump).
QOR_PLATFORM_API size_t ProcessMainThreadEvents();
// Main thread: waits up to `ms` (win::INFINITE allowed) until a task is
// queued; true when one is (or was already).
QOR_PLATFORM_API bool WaitForMainThreadEvents(win::DWORD ms);
// The automatic-reset event that a dispatch onto an empty queue sets, for an
// embedder that waits on window messages as well
// (win::MsgWaitForMultipleObjects). It lives until the process ends; it may
// be set while nothing waits (after a pump has emptied the queue).
QOR_PLATFORM_API win::Event* MainThreadEventSignal();

}  // namespace qor_platform
