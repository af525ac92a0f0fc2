#include "base/net/net_down_up.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/fs/file_helper.h"
#include "base/log/qor_log.h"
#include "platform/file/descriptor.h"
#include "platform/file/write_all.h"
#include "platform/text/dbcs.h"
#include "platform/win/last_error.h"
#include "platform/win/profile.h"
#include "platform/win/settings.h"

namespace netdownup {

using qor_base::FileHandle;
using qor_base::FileHelper;
using qor_base::kInvalidFile;

namespace {

constexpr int kNoProxy = -1;
constexpr int kRetryWaitMs = 3000;
constexpr const char* kSettingsKey = "Software\\QPXLNK\\Config\\";
constexpr const char* kAllowedProtocols = "http,https,ftp,ftps";

// Copies at most size - 1 characters and always ends the text.
void CopyField(char* out, size_t size, const char* in) {
  std::memset(out, 0, size);
  if (in) std::memcpy(out, in, strnlen(in, size - 1));
}

// The URL without a user name or password it may carry, for the log.
std::string LoggableUrl(const std::string& url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  size_t host = scheme + 3;
  size_t end = url.find_first_of("/?#", host);
  size_t at = url.rfind('@', end == std::string::npos ? url.size() : end);
  if (at == std::string::npos || at < host) return url;
  return url.substr(0, host) + url.substr(at + 1);
}

void Log(int level, const char* fmt, const std::string& a, const std::string& b = std::string()) {
  qor_base::QorLog::GetInstance()->OutputA(qor_base::LogFormat(level), fmt, a.c_str(), b.c_str());
}

// A settings value of up to `size` bytes, copied into a field of `size` + 0
// bytes that keeps its last byte for the terminating zero.
bool ReadText(win::HKEY key, const char* name, char* field, win::DWORD size) {
  char value[32] = {};
  win::DWORD got = size;
  if (win::RegQueryValueEx(key, name, nullptr, value, &got) != win::ERROR_SUCCESS) return false;
  CopyField(field, size, value);
  std::memset(value, 0, sizeof value);
  return true;
}

bool ReadNumber(win::HKEY key, const char* name, win::DWORD* value) {
  win::DWORD size = sizeof *value;
  return win::RegQueryValueEx(key, name, nullptr, value, &size) == win::ERROR_SUCCESS;
}

bool StartsWithNoCase(const char* s, size_t n, const char* prefix) {
  size_t m = std::strlen(prefix);
  return n >= m && qor_platform::GbkEqualNoCase(std::string_view(s, m), prefix);
}

}  // namespace

struct NetDownUp::Record {
  DownDataCallback data_callback = nullptr;
  void* data_user = nullptr;
  DownFinCallback finish_callback = nullptr;
  void* finish_user = nullptr;

  int proxy_type = kNoProxy;
  char proxy_address[20] = {};
  int proxy_port = 0;
  int proxy_auth = 0;
  char proxy_user[16] = {};
  char proxy_password[16] = {};
  char proxy_text[64] = {};
  char proxy_credentials[64] = {};

  // The worker's handle, set by the thread that starts it while the worker
  // may already be running its finish callback, which may start the next one.
  std::mutex worker_lock;
  std::thread worker;
  std::atomic<bool> busy{false};
  std::atomic<bool> cancel{false};
  std::mutex wait_lock;
  std::condition_variable wait_cv;

  CURL* curl = nullptr;
  std::string url;
  int timeout = 0;
  int attempts = 1;
  std::string path;
  std::string tag;
  FileHandle file = kInvalidFile;
  uint64_t received = 0;
  uint64_t total = 0;
  int non_http = 0;

  // Per attempt: what the current response is.
  uint64_t resume_from = 0;  // the offset this attempt asked for
  long status = 0;           // the last HTTP status line's code
  bool range_matches = false;
  bool accepted = false;     // the body of this response is the data asked for
  bool restart = false;      // the server did not continue at resume_from

  std::string FlagPath() const { return path + "_flag"; }
  void CloseFile() {
    if (file != kInvalidFile) {
      qor_platform::CloseDescriptor(file);
      file = kInvalidFile;
    }
  }
  bool PrepareFile();
  void Run();
  bool Wait(int ms) {
    std::unique_lock<std::mutex> hold(wait_lock);
    return !wait_cv.wait_for(hold, std::chrono::milliseconds(ms), [this] { return cancel.load(); });
  }
};

namespace {

size_t WriteFunction(char* piece, size_t size, size_t count, void* user) {
  auto* r = static_cast<NetDownUp::Record*>(user);
  if (!r) return static_cast<size_t>(-1);
  if (r->cancel) return 0;
  if (!r->non_http && !r->accepted) {
    // Not the data asked for: an error page, a redirect, or a resume the
    // server did not honour. Refused, so it never reaches the file.
    if (r->resume_from > 0) r->restart = true;
    return 0;
  }
  size_t bytes = size * count;
  if (r->file != kInvalidFile && !qor_platform::WriteAll(r->file, piece, bytes)) return 0;
  r->received += bytes;
  if (r->data_callback) {
    return static_cast<size_t>(r->data_callback(piece, static_cast<unsigned long>(bytes), r->received, r->total,
                                                r->data_user));
  }
  return count;
}

size_t HeaderFunction(char* line, size_t size, size_t count, void* user) {
  auto* r = static_cast<NetDownUp::Record*>(user);
  size_t n = size * count;
  if (!r || r->url.empty()) return static_cast<size_t>(-1);
  if (!r->non_http) {
    if (StartsWithNoCase(line, n, "HTTP/")) {
      // A new response (after a 100 Continue or a proxy's tunnel): judged afresh.
      const char* space = static_cast<const char*>(std::memchr(line, ' ', n));
      r->status = space ? std::strtol(space + 1, nullptr, 10) : 0;
      r->range_matches = false;
      r->accepted = r->status == 200 && r->resume_from == 0;
    } else if (StartsWithNoCase(line, n, "Content-Length:")) {
      if (r->status == 200) r->total = std::strtoull(std::string(line + 15, n - 15).c_str(), nullptr, 10);
    } else if (StartsWithNoCase(line, n, "Content-Range:")) {
      // "bytes <first>-<last>/<size>": taken only when it continues the file.
      std::string value(line + 14, n - 14);
      unsigned long long first = 0, last = 0, whole = 0;
      if (std::sscanf(value.c_str(), " bytes %llu-%llu/%llu", &first, &last, &whole) == 3 &&
          first == r->resume_from && last >= first && whole > last) {
        r->range_matches = true;
        r->total = whole;
      }
      r->accepted = r->status == 206 && r->resume_from > 0 && r->range_matches;
    }
  } else if (n >= 4 && std::memcmp(line, "213 ", 4) == 0) {
    r->total = std::strtoull(std::string(line + 4, n - 4).c_str(), nullptr, 10);
  }
  return n;
}

}  // namespace

bool NetDownUp::Record::PrepareFile() {
  if (path.empty()) return true;
  std::string flag = FlagPath();
  FileHelper::DeleteAFile(flag.c_str());
  // The folders first: the flag file lies beside the file.
  if (!FileHelper::CreateDirFile(path.c_str(), false)) return false;
  if (!tag.empty() && !win::WritePrivateProfileString("flag", "flag", tag.c_str(), flag.c_str())) return false;
  if (received != 0) {
    uint64_t size = 0;
    if (FileHelper::OpenFile(path.c_str(), &size, &file) && size == received) return true;
    CloseFile();
    received = 0;  // the file is not what it was: start again
  }
  return FileHelper::CreateDirFile(path.c_str(), true, &file);
}

void NetDownUp::Record::Run() {
  curl_easy_reset(curl);
  if (proxy_type != kNoProxy) {
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(proxy_type));
    std::snprintf(proxy_text, sizeof proxy_text, "%s:%d", proxy_address, proxy_port);
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy_text);
    if (proxy_auth) {
      std::snprintf(proxy_credentials, sizeof proxy_credentials, "%s:%s", proxy_user, proxy_password);
      curl_easy_setopt(curl, CURLOPT_PROXYUSERPWD, proxy_credentials);
    }
  }
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
  curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
  curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeout));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteFunction);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HeaderFunction);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl, CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_NONE));

  non_http = StartsWithNoCase(url.data(), url.size(), "HTTP") ? 0 : 1;

  uint64_t offset = 0;
  if (!path.empty() && !tag.empty()) {
    std::string flag = FlagPath();
    char saved[51] = {};
    uint64_t size = 0;
    if (FileHelper::IsFileExist(flag.c_str()) &&
        win::GetPrivateProfileString("flag", "flag", "", saved, sizeof saved, flag.c_str()) > 0 &&
        qor_platform::GbkEqualNoCase(saved, tag) && FileHelper::GetAFileSize(path.c_str(), size)) {
      offset = size;
    }
  }
  received = offset;
  total = 0;

  const std::string shown = LoggableUrl(url);
  Log(qor_base::QorLog::kMessage, "下载开始: %s%s", shown,
      offset ? " (续传 " + std::to_string(offset) + ")" : std::string());
  bool completed = false;
  for (int attempt = 0; attempt < attempts && !cancel;) {
    if (!PrepareFile()) {
      Log(qor_base::QorLog::kError, "下载文件无法准备: %s %s", shown, path);
      break;
    }
    if (url.empty()) {
      CloseFile();
      ++attempt;
      continue;
    }
    resume_from = received;
    status = 0;
    accepted = false;
    range_matches = false;
    restart = false;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(received));
    CURLcode rc = curl_easy_perform(curl);
    // Not the data asked for: an error reply (curl takes a 416 to a resume
    // as no error), or one whose body was refused.
    const bool not_data = !non_http && !accepted;
    if (rc == CURLE_OK && not_data) rc = CURLE_WRITE_ERROR;
    if (rc == CURLE_OK) {
      if (!path.empty()) FileHelper::DeleteAFile(FlagPath().c_str());
      CloseFile();
      completed = true;
      break;
    }
    CloseFile();
    const bool resume_refused = resume_from > 0 && (restart || not_data || rc == CURLE_RANGE_ERROR ||
                                                    rc == CURLE_BAD_DOWNLOAD_RESUME ||
                                                    rc == CURLE_FTP_COULDNT_USE_REST);
    if (resume_refused) {
      // The server will not continue the file: fetch it whole, at once.
      Log(qor_base::QorLog::kWarning, "下载不能续传, 从头开始: %s", shown);
      received = 0;
      continue;
    }
    Log(qor_base::QorLog::kWarning, "下载失败: %s %s", shown, curl_easy_strerror(rc));
    if (rc == CURLE_WRITE_ERROR || rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT) break;
    ++attempt;
    if (attempt < attempts && !Wait(kRetryWaitMs)) break;
  }
  CloseFile();
  Log(completed ? qor_base::QorLog::kMessage : qor_base::QorLog::kError, "下载结束: %s %s", shown,
      completed ? "完成" : "失败");

  // Idle from here on: the finish callback may start the next download.
  DownFinCallback finish = finish_callback;
  void* user = finish_user;
  std::string done_url = url;
  busy.store(false, std::memory_order_release);
  if (finish) finish(done_url.c_str(), completed ? DOWN_COMPLETED : DOWN_FAILED, user);
}

NetDownUp::NetDownUp() : record_(nullptr), initialised_(false) {}

NetDownUp::~NetDownUp() {
  if (!record_) return;
  record_->cancel = true;
  record_->wait_cv.notify_all();
  std::thread worker;
  {
    std::lock_guard<std::mutex> hold(record_->worker_lock);
    worker = std::move(record_->worker);
  }
  if (worker.joinable()) {
    if (worker.get_id() == std::this_thread::get_id()) worker.detach();
    else worker.join();
  }
  if (record_->curl) {
    curl_easy_cleanup(record_->curl);
    curl_global_cleanup();
  }
  delete record_;
}

bool NetDownUp::Init() {
  if (initialised_) return true;
  if (!record_) record_ = new Record;
  Record& r = *record_;

  // The market-data driver's proxy settings; read access only.
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, kSettingsKey, 0, win::KEY_READ, &key) == win::ERROR_SUCCESS) {
    win::DWORD connect_type = 0;
    if (ReadNumber(key, "ConnectType", &connect_type)) {
      switch (connect_type) {
        case 1: r.proxy_type = CURLPROXY_HTTP; break;
        case 2:
        case 3: r.proxy_type = CURLPROXY_SOCKS4; break;
        case 4: r.proxy_type = CURLPROXY_SOCKS5; break;
        default: r.proxy_type = kNoProxy; break;
      }
      win::DWORD auth = 0;
      if (ReadNumber(key, "UserAuth", &auth)) r.proxy_auth = static_cast<int>(auth);
      ReadText(key, "ProxyAddr", r.proxy_address, 20);
      char port[9] = {};
      if (ReadText(key, "ProxyPort", port, 8) && port[0]) r.proxy_port = std::atoi(port);
      ReadText(key, "UserName", r.proxy_user, 16);
      ReadText(key, "Password", r.proxy_password, 16);
    }
    win::RegCloseKey(key);
  }

  curl_global_init(CURL_GLOBAL_ALL);
  r.curl = curl_easy_init();
  if (!r.curl) curl_global_cleanup();
  initialised_ = r.curl != nullptr;
  return initialised_;
}

void NetDownUp::GetProxySetting(int& type, char* address, int& port, bool& auth, char* user, char* password) {
  if (!initialised_) return;
  const Record& r = *record_;
  type = r.proxy_type;
  port = r.proxy_port;
  auth = r.proxy_auth != 0;
  if (address) CopyField(address, 20, r.proxy_address);
  if (user) CopyField(user, 16, r.proxy_user);
  if (password) CopyField(password, 16, r.proxy_password);
}

void NetDownUp::ApplyProxySetting(int type, const char* address, int port, bool auth, const char* user,
                                  const char* password) {
  if (!initialised_) return;
  Record& r = *record_;
  r.proxy_type = type;
  CopyField(r.proxy_address, sizeof r.proxy_address, address);
  r.proxy_port = port;
  r.proxy_auth = auth ? 1 : 0;
  CopyField(r.proxy_user, sizeof r.proxy_user, user);
  CopyField(r.proxy_password, sizeof r.proxy_password, password);
}

void NetDownUp::SetDownDataCallback(DownDataCallback data, void* data_user, DownFinCallback finish,
                                    void* finish_user) {
  if (!record_) record_ = new Record;
  record_->data_callback = data;
  record_->data_user = data_user;
  record_->finish_callback = finish;
  record_->finish_user = finish_user;
}

bool NetDownUp::DownUrl(const char* url, int timeout, int attempts, const char* path, const char* tag) {
  if (!initialised_ || !url) return false;
  Record& r = *record_;
  bool idle = false;
  if (!r.busy.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) return false;
  // The previous worker has finished its download; it may still be in its
  // finish callback, which may be where this call comes from. A call from
  // there waits here until the thread that started that worker has stored
  // its handle.
  std::lock_guard<std::mutex> hold(r.worker_lock);
  if (r.cancel) {  // the worker object is being destroyed
    r.busy = false;
    return false;
  }
  if (r.worker.joinable()) {
    if (r.worker.get_id() == std::this_thread::get_id()) r.worker.detach();
    else r.worker.join();
  }
  r.url = url;
  r.timeout = timeout;
  r.attempts = attempts;
  r.path = path ? path : "";
  r.tag = tag ? tag : "";
  try {
    r.worker = std::thread([&r] { r.Run(); });
  } catch (...) {
    r.busy = false;
    return false;
  }
  return true;
}

}  // namespace netdownup
