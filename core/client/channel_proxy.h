// qor_core::ChannelProxy holds one pluggable request channel
// (qor_core::IChannelImpl) through which a caller may send a request instead
// of feedhub. Nothing installs a channel in this system, so RequestData
// answers -1.
//
// The instance is made on first call under a lock and lives until the
// process exits. The channel is not owned; its installer keeps it alive
// while installed. Any thread may call; installing while another thread
// sends is the installer's to order.
#pragma once

#include <atomic>

#include "feedhub/response/ds_response.h"
#include "qor_core_export.h"

namespace qor_core {

class QOR_CORE_API IChannelImpl {
 public:
  virtual int RequestData(const char* request, DSResponse* response) = 0;

 protected:
  ~IChannelImpl() = default;
};

class QOR_CORE_API ChannelProxy {
 public:
  static ChannelProxy* GetInstance();
  ChannelProxy(const ChannelProxy&) = delete;
  ChannelProxy& operator=(const ChannelProxy&) = delete;

  // Null removes the channel.
  void SetChannel(IChannelImpl* channel);
  // The channel's answer; -1 without a channel.
  int RequestData(const char* request, DSResponse* response);

 private:
  ChannelProxy() = default;

  std::atomic<IChannelImpl*> channel_{nullptr};
};

}  // namespace qor_core
