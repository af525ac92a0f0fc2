// Work handed to the main thread (platform/xpcom/main_thread.h): nsIRunnable
// is the interface, nsRunnable the counted base that a task derives from,
// overriding Run.
//
// nsRunnable's count is atomic: a task is made on one thread, held by the
// main thread's queue and released on whichever thread lets it go last. It
// starts at 0; the object deletes itself (through its virtual destructor)
// when the count returns to 0.
#pragma once

#include <atomic>

#include "platform/xpcom/supports.h"
#include "qor_platform_export.h"

namespace xpcom {

struct QOR_PLATFORM_API nsIRunnable : nsISupports {
  static constexpr nsIID kIid = {
      0x81B9A110, 0x8940, 0x4B54, {0xAC, 0x0E, 0x30, 0xC1, 0xB4, 0xB5, 0xA3, 0x4B}};
  virtual nsresult Run() = 0;

 protected:
  ~nsIRunnable() = default;
};

class QOR_PLATFORM_API nsRunnable : public nsIRunnable {
 public:
  nsRunnable() = default;
  nsRunnable(const nsRunnable&) = delete;
  nsRunnable& operator=(const nsRunnable&) = delete;

  // Answers nsIRunnable and nsISupports.
  nsresult QueryInterface(REFNSIID iid, void** result) override;
  nsrefcnt AddRef() override;
  nsrefcnt Release() override;
  // Does nothing; a task overrides it.
  nsresult Run() override;

 protected:
  virtual ~nsRunnable();

 private:
  std::atomic<nsrefcnt> refs_{0};
};

}  // namespace xpcom
