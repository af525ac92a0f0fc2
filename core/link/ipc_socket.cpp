/*
 * Keeps one loopback TCP connection on a network-kernel instance and passes its events on to
 * registered functions. Init makes the instance, and Connect, or a Send while unconnected, opens
 * the socket. The kernel reports through the static callbacks, whose user pointer leads back to
 * the object and on to OnStatus and OnRead. Both compare the reported id with socket_, so events
 * of a replaced socket are dropped. state_ reaches kConnected only in OnStatus, once the peer's
 * owner has been checked. UnInit raises closing_ before it waits for the kernel lock.
 */
#include "core/link/ipc_socket.h"

#include <string>

#include "base/fs/dir_helper.h"
#include "base/net/dm_kernel.h"
#include "core/runtime/module_log.h"
#include "platform/net/listener_owner.h"
#include "platform/win/profile.h"

namespace {

qor_base::LazySingleton<IPCSocket> g_link;

constexpr char kHost[] = "127.0.0.1";

}  // namespace

IPCSocket::IPCSocket() = default;

IPCSocket::~IPCSocket() {
  if (initialised_) UnInit();
}

IPCSocket* IPCSocket::GetInstance() { return g_link.Get(); }

bool IPCSocket::Init(qor_base::QorLog* log, int delivery_mode) {
  std::unique_lock<std::shared_mutex> hold(kernel_mutex_);
  if (!initialised_) {
    kernel_ = qor_base::DMInitKernel(log, delivery_mode);
    // An earlier UnInit leaves the event set and closing_ true. Unless both are cleared, Connect
    // and Send would keep refusing and a reconnect would give up at once.
    closing_event_.Reset();
    closing_ = false;
    initialised_ = true;
    QOR_CORE_LOG(kMessage, "IPC：初始化成功！");
  }
  return true;
}

void IPCSocket::UnInit() {
  // Raised before the exclusive lock is asked for: new Connect and Send calls turn back, and the
  // event wakes a reconnect that is waiting out its delay.
  closing_ = true;
  closing_event_.Set();
  Close();
  {
    std::unique_lock<std::shared_mutex> hold(kernel_mutex_);
    if (initialised_) {
      qor_base::DMUninitKernel(kernel_);
      kernel_ = nullptr;
      initialised_ = false;
    }
  }
  QOR_CORE_LOG(kMessage, "IPC：释放成功！");
}

bool IPCSocket::Connect() {
  if (closing_) return false;
  std::shared_lock<std::shared_mutex> hold(kernel_mutex_, std::try_to_lock);
  if (!hold.owns_lock()) return false;
  return ConnectLocked();
}

bool IPCSocket::ConnectLocked() {
  if (!initialised_ || !kernel_) return false;
  std::lock_guard<std::mutex> sockets(socket_mutex_);
  const int32_t state = state_.load();
  // A connect under way counts as success, so repeated sends do not open a second socket. After a
  // failed port lookup the state is also kConnecting, but socket_ is kNoSocket, so the attempt is
  // made again.
  if (socket_ != kNoSocket && (state == kConnecting || state == kConnected)) return true;
  _CloseSocket();
  state_.exchange(kConnecting);
  const char* host = nullptr;
  unsigned short port = 0;
  if (!_GetSocketInfo(&host, &port)) return false;
  // Stored before the connect starts, because OnStatus checks the owner of this port.
  port_ = port;
  socket_ =
      qor_base::DMSocketConnect(kernel_, host, port, &_OnAutoSocketRead, &_OnAutoSocketStatus, this);
  return socket_ != kNoSocket;
}

bool IPCSocket::Send(int type, const char* data, unsigned int length) {
  if (closing_) return false;
  std::shared_lock<std::shared_mutex> hold(kernel_mutex_, std::try_to_lock);
  if (!hold.owns_lock() || !initialised_ || !kernel_) return false;
  // Copied once, so that the test and the send use the same id even if another thread replaces the
  // socket.
  const uint32_t sock = socket_;
  if (sock == kNoSocket || state_ != kConnected) {
    ConnectLocked();
    return false;
  }
  if (!qor_base::DMSend(kernel_, sock, type, data, length)) {
    ++send_errors_;
    return false;
  }
  return true;
}

bool IPCSocket::Register(int type, ReadHandler handler, void* user) {
  qor_base::AutoLock hold(cs_);
  return handlers_.emplace(type, std::make_pair(handler, user)).second;
}

bool IPCSocket::UnRegister(int type) {
  qor_base::AutoLock hold(cs_);
  return handlers_.erase(type) > 0;
}

void IPCSocket::AddStatusListener(StatusListener listener, void* user) {
  qor_base::AutoLock hold(cs_);
  listeners_.emplace_back(listener, user);
}

bool IPCSocket::RemoveStatusListener(StatusListener listener) {
  qor_base::AutoLock hold(cs_);
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->first == listener) {
      listeners_.erase(it);
      return true;
    }
  }
  return false;
}

bool IPCSocket::SetAuto(bool reconnect, unsigned long delay_ms) {
  reconnect_delay_ms_ = delay_ms;
  return auto_reconnect_.exchange(reconnect);
}

void IPCSocket::Close() {
  {
    std::lock_guard<std::mutex> sockets(socket_mutex_);
    _CloseSocket();
  }
  qor_base::AutoLock hold(cs_);
  handlers_.clear();
  listeners_.clear();
}

void IPCSocket::_CloseSocket() {
  // Taking the id out in one step means a second call finds kNoSocket and does not close the same
  // socket twice.
  const uint32_t sock = socket_.exchange(kNoSocket);
  if (sock != kNoSocket && kernel_) qor_base::DMCloseSocket(kernel_, sock);
  state_.exchange(kNotConnected);
  read_errors_ = 0;
  send_errors_ = 0;
}

bool IPCSocket::_GetSocketInfo(const char** host, unsigned short* port) {
  std::string path;
  qor_base::DirHelper::GetExeDir(path);
  path += "cfg\\system\\listenports.ini";
  const uint32_t value = win::GetPrivateProfileInt("LISTENPORTS", "command_center", 0, path.c_str());
  // 0 is also the default for a missing key. Larger values are refused because the cast below
  // would cut them: 65537 would become port 1.
  if (value == 0 || value > 0xFFFF) {
    QOR_CORE_LOG(kError, "IPC：获取端口失败！");
    return false;
  }
  *host = kHost;
  *port = static_cast<unsigned short>(value);
  return true;
}

bool IPCSocket::PeerIsOurs(unsigned short port) {
  if (qor_platform::LoopbackListenerBelongsTo(port, qor_platform::CurrentUserId())) {
    refusal_logged_ = false;
    return true;
  }
  // Only the first of a run of refusals is logged, since each retry would otherwise repeat the
  // line.
  if (!refusal_logged_.exchange(true)) {
    QOR_CORE_LOG(kError, "IPC：端口%u的监听者不属于本用户，拒绝连接！", static_cast<unsigned>(port));
  }
  return false;
}

void IPCSocket::ReconnectLater() {
  if (!auto_reconnect_ || closing_) return;
  // The wait serves as the delay. A timeout goes on to Connect; a set event means UnInit has
  // begun.
  if (closing_event_.Wait(static_cast<win::DWORD>(reconnect_delay_ms_.load())) == win::WAIT_OBJECT_0)
    return;
  Connect();
}

void IPCSocket::_OnAutoSocketStatus(unsigned int sock, SOCKET_STATUS status, void* user) {
  if (user) static_cast<IPCSocket*>(user)->OnStatus(sock, status);
}

void IPCSocket::_OnAutoSocketRead(unsigned int sock, int type, const char* data, unsigned int length,
                                  void* user) {
  if (user) static_cast<IPCSocket*>(user)->OnRead(sock, type, data, length);
}

void IPCSocket::OnStatus(unsigned int sock, SOCKET_STATUS status) {
  QOR_CORE_LOG(kMessage, "IPC：状态回调=%d！", static_cast<int>(status));
  {
    // Connect stores the id under this lock: a status never overtakes it.
    std::lock_guard<std::mutex> sockets(socket_mutex_);
    if (sock != socket_) return;
  }
  switch (status) {
    case SOCKET_CONNECTED:
      // The state is still kConnecting during this check, so Send and OnRead pass no data before
      // the peer is accepted. A refusal returns without telling the listeners.
      if (!PeerIsOurs(port_)) {
        {
          std::shared_lock<std::shared_mutex> hold(kernel_mutex_, std::try_to_lock);
          std::lock_guard<std::mutex> sockets(socket_mutex_);
          // Compared again, since socket_mutex_ was released during the owner check and another
          // thread may have replaced the socket.
          if (hold.owns_lock() && socket_ == sock) _CloseSocket();
        }
        ReconnectLater();
        return;
      }
      QOR_CORE_LOG(kMessage, "IPC：连接成功！");
      state_.exchange(kConnected);
      break;
    case SOCKET_CLOSED:
      QOR_CORE_LOG(kError, "IPC：连接失败！");
      // socket_ keeps the dead id here; the next ConnectLocked sees this state and closes it
      // before opening another.
      state_.exchange(kNotConnected);
      ReconnectLater();
      break;
    case SOCKET_READ_ERROR:
      QOR_CORE_LOG(kError, "IPC：读数据错误！");
      // A read error is only counted: the state stays as it was and no reconnect starts.
      ++read_errors_;
      break;
    default:
      QOR_CORE_LOG(kError, "IPC：未知错误！");
      state_.exchange(kNotConnected);
      break;
  }
  std::vector<std::pair<StatusListener, void*>> listeners;
  {
    qor_base::AutoLock hold(cs_);
    listeners = listeners_;
  }
  // Outside the lock: a listener takes the object tree's lock, whose holder
  // may be adding a listener.
  for (const auto& listener : listeners) listener.first(status, listener.second);
}

void IPCSocket::OnRead(unsigned int sock, int type, const char* data, unsigned int length) {
  if (sock != socket_ || state_ != kConnected) return;
  std::pair<ReadHandler, void*> handler{nullptr, nullptr};
  {
    qor_base::AutoLock hold(cs_);
    auto it = handlers_.find(type);
    if (it != handlers_.end()) handler = it->second;
  }
  if (handler.first) handler.first(type, data, length, handler.second);
}
