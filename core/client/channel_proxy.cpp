#include "core/client/channel_proxy.h"

namespace qor_core {

ChannelProxy* ChannelProxy::GetInstance() {
  // A function-local static is made once under the compiler's lock and
  // destroyed at exit.
  static ChannelProxy instance;
  return &instance;
}

void ChannelProxy::SetChannel(IChannelImpl* channel) { channel_.store(channel); }

int ChannelProxy::RequestData(const char* request, DSResponse* response) {
  IChannelImpl* channel = channel_.load();
  return channel ? channel->RequestData(request, response) : -1;
}

}  // namespace qor_core
