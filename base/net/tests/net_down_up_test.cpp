// Downloads from real servers on loopback: nginx (honours Range), Python's
// HTTP server (ignores Range), pyftpdlib, and servers that get ranges wrong.
#include "base/net/net_down_up.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "base/log/appender.h"
#include "base/log/qor_log.h"
#include "base/net/tests/servers.h"
#include "platform/testing/scratch_folder.h"
#include "platform/win/profile.h"
#include "platform/win/settings.h"

using netdownup::NetDownUp;

namespace {

constexpr int kTimeout = 30;

// What one download reported.
struct Outcome {
  std::mutex lock;
  std::condition_variable cv;
  bool finished = false;
  int status = -1;
  std::string url;
  std::string data;        // every piece the data callback saw
  uint64_t last_received = 0;
  uint64_t last_total = 0;
  size_t stop_after = 0;   // nonzero: refuse the piece that reaches this many bytes
  bool hold = false;       // the data callback waits while set
  int pause_ms = 0;        // the data callback sleeps this long on every piece
};

int OnData(void* data, unsigned long len, uint64_t received, uint64_t total, void* user) {
  auto* o = static_cast<Outcome*>(user);
  std::unique_lock<std::mutex> hold(o->lock);
  o->cv.wait(hold, [o] { return !o->hold; });
  if (o->pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(o->pause_ms));
  o->data.append(static_cast<const char*>(data), len);
  o->last_received = received;
  o->last_total = total;
  if (o->stop_after && o->data.size() >= o->stop_after) return 0;
  return static_cast<int>(len);
}

void OnFinish(const char* url, netdownup::Down_Fin_Status status, void* user) {
  auto* o = static_cast<Outcome*>(user);
  std::lock_guard<std::mutex> hold(o->lock);
  o->finished = true;
  o->status = status;
  o->url = url;
  o->cv.notify_all();
}

std::vector<std::string>* g_log_lines = nullptr;
std::mutex g_log_lock;
void OnLog(const qor_base::LogRespond* respond, void*) {
  std::lock_guard<std::mutex> hold(g_log_lock);
  if (g_log_lines && respond->kind == 1) g_log_lines->push_back(static_cast<const char*>(respond->text));
}

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path();
    www_ = dir_ + "/www";
    mkdir(www_.c_str(), 0755);
    std::mt19937 random(42);
    source_.resize(3 * 1024 * 1024 + 123);
    for (char& c : source_) c = static_cast<char>(random());
    Write(www_ + "/big.bin", source_);
    Write(www_ + "/small.txt", "small file\n");
    setenv("QOR_SETTINGS_FILE", (dir_ + "/settings.reg").c_str(), 1);
  }
  void TearDown() override {
    servers_.clear();
  }

  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }

  LoopbackServer& NewServer() {
    servers_.emplace_back(new LoopbackServer);
    return *servers_.back();
  }
  std::string Nginx() {
    LoopbackServer& s = NewServer();
    EXPECT_TRUE(StartNginx(s, dir_, www_));
    return "http://127.0.0.1:" + std::to_string(s.port());
  }
  std::string PythonHttp() {
    LoopbackServer& s = NewServer();
    EXPECT_TRUE(s.Start([&](int port) {
      return std::vector<std::string>{"/usr/bin/python3",   "-m",     "http.server",
                                      std::to_string(port), "--bind", "127.0.0.1",
                                      "--directory",        www_};
    }));
    return "http://127.0.0.1:" + std::to_string(s.port());
  }
  std::string Odd(const char* mode) {
    LoopbackServer& s = NewServer();
    EXPECT_TRUE(s.Start([&](int port) {
      return std::vector<std::string>{"/usr/bin/python3", QOR_SOURCE_DIR "/base/net/tests/odd_server.py",
                                      std::to_string(port), www_, mode};
    }));
    return "http://127.0.0.1:" + std::to_string(s.port());
  }
  std::string Ftp() {
    LoopbackServer& s = NewServer();
    EXPECT_TRUE(s.Start([&](int port) {
      return std::vector<std::string>{"/usr/bin/python3",   "-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
                                      std::to_string(port), "-d", www_};
    }));
    return "ftp://127.0.0.1:" + std::to_string(s.port());
  }

  // Waits for the finish callback of a download of `attempts` attempts: each
  // ends within curl's time-out, and the worker waits 3 s before the next. A
  // callback that never comes fails the test and ends the process, since the
  // worker still holds the outcome it would write into; the servers go first.
  void WaitFinished(Outcome& o, int attempts = 1) {
    const int seconds = attempts * kTimeout + (attempts - 1) * 3 + 30;
    {
      std::unique_lock<std::mutex> hold(o.lock);
      if (o.cv.wait_for(hold, std::chrono::seconds(seconds), [&o] { return o.finished; })) return;
    }
    ADD_FAILURE() << "no finish callback within " << seconds << " s";
    std::fprintf(stderr, "no finish callback within %d s\n", seconds);
    servers_.clear();
    std::abort();
  }

  // Runs one download to its end; its finish status.
  int Download(NetDownUp& net, Outcome& o, const std::string& url, const std::string& path,
               const std::string& tag, int attempts = 1) {
    net.SetDownDataCallback(OnData, &o, OnFinish, &o);
    if (!net.DownUrl(url.c_str(), kTimeout, attempts, path.c_str(), tag.c_str())) return -2;
    WaitFinished(o, attempts);
    std::lock_guard<std::mutex> hold(o.lock);
    return o.status;
  }

  qor_test::ScratchFolder scratch_{"qor_down"};
  std::string dir_, www_, source_;
  std::vector<std::unique_ptr<LoopbackServer>> servers_;
};

// A transfer cut off by the data callback, then asked for again: resumed from
// where it stopped when the tags agree and the server continues the file,
// otherwise fetched whole, once. Either way the file ends as the source.
enum class Server { kNginx, kIgnoresRange, kWrongRange, kFtp };

struct ResumeCase {
  const char* name;
  Server server;
  size_t cut_at;           // the data callback refuses the piece that reaches this many bytes
  const char* first_tag;   // the tag of the cut transfer
  const char* second_tag;  // the tag it is asked for again with
  bool resumes;            // only the rest travels the second time
};
void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }

// The tags below are written as UTF-8 and compiled to GBK: 癆 is B0 41 and
// 癮 B0 61, two characters whose trail bytes are "A" and "a".
const ResumeCase kResumeCases[] = {
    // Tags compare without case.
    {"NginxResumes", Server::kNginx, 1000000, "v1", "V1", true},
    // The letter outside the double-byte character is folded, its trail byte is not.
    {"GbkTagResumes", Server::kNginx, 600000, "版本癮v1", "版本癮V1", true},
    {"AnotherGbkCharacterStartsAgain", Server::kNginx, 600000, "版本癆", "版本癮", false},
    // Python's server answers a Range request with the whole file.
    {"ServerIgnoringRangeStartsAgain", Server::kIgnoresRange, 700000, "t", "t", false},
    // A 206 whose range does not continue the file: its body never arrives.
    {"RangeThatDoesNotContinueIsRefused", Server::kWrongRange, 700000, "t", "t", false},
    // The total comes from the SIZE reply.
    {"FtpResumes", Server::kFtp, 800000, "t", "t", true},
};

class ResumeTest : public DownloadTest, public ::testing::WithParamInterface<ResumeCase> {
 protected:
  std::string Start(Server server) {
    switch (server) {
      case Server::kNginx: return Nginx();
      case Server::kIgnoresRange: return PythonHttp();
      case Server::kWrongRange: return Odd("wrong-range");
      case Server::kFtp: return Ftp();
    }
    return std::string();
  }
};

}  // namespace

TEST_P(ResumeTest, CutTransferIsAskedForAgain) {
  const ResumeCase& c = GetParam();
  const std::string url = Start(c.server) + "/big.bin";
  NetDownUp net;
  ASSERT_TRUE(net.Init());
  const std::string path = dir_ + "/got/big.bin";  // the folder is made on the way

  Outcome cut;
  cut.stop_after = c.cut_at;
  EXPECT_EQ(0, Download(net, cut, url, path, c.first_tag));
  EXPECT_EQ(url, cut.url);
  const std::string partial = Read(path);
  EXPECT_EQ(cut.data.size(), partial.size());
  ASSERT_GE(partial.size(), c.cut_at);
  ASSERT_LT(partial.size(), source_.size());
  EXPECT_TRUE(source_.substr(0, partial.size()) == partial);
  EXPECT_EQ(c.first_tag, win::GetPrivateProfileString("flag", "flag", "", (path + "_flag").c_str()));

  Outcome again;
  EXPECT_EQ(1, Download(net, again, url, path, c.second_tag));
  EXPECT_EQ(c.resumes ? source_.size() - partial.size() : source_.size(), again.data.size());
  EXPECT_EQ(source_.size(), again.last_received);
  EXPECT_EQ(source_.size(), again.last_total);
  EXPECT_TRUE(source_ == Read(path));
  EXPECT_FALSE(Exists(path + "_flag"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ResumeTest, ::testing::ValuesIn(kResumeCases),
                         [](const ::testing::TestParamInfo<ResumeCase>& info) {
                           return info.param.name;
                         });

TEST_F(DownloadTest, FtpWithoutAPathHandsEveryPieceToTheCallback) {
  std::string base = Ftp();
  NetDownUp net;
  ASSERT_TRUE(net.Init());
  // No path: the data callback gets every piece and nothing is written.
  Outcome memory;
  EXPECT_EQ(1, Download(net, memory, base + "/small.txt", "", ""));
  EXPECT_EQ("small file\n", memory.data);
}

TEST_F(DownloadTest, AnotherTagStartsAgainFromZero) {
  std::string base = Nginx();
  NetDownUp net;
  ASSERT_TRUE(net.Init());
  const std::string path = dir_ + "/big.bin";
  Outcome cut;
  cut.stop_after = 500000;
  EXPECT_EQ(0, Download(net, cut, base + "/big.bin", path, "old"));
  Outcome whole;
  EXPECT_EQ(1, Download(net, whole, base + "/big.bin", path, "new"));
  EXPECT_EQ(source_.size(), whole.data.size());
  EXPECT_TRUE(source_ == Read(path));
  // Without a tag nothing resumes either.
  Outcome cut2;
  cut2.stop_after = 500000;
  EXPECT_EQ(0, Download(net, cut2, base + "/big.bin", path, ""));
  EXPECT_FALSE(Exists(path + "_flag"));
  Outcome again;
  EXPECT_EQ(1, Download(net, again, base + "/big.bin", path, ""));
  EXPECT_EQ(source_.size(), again.data.size());
  EXPECT_TRUE(source_ == Read(path));
}

TEST_F(DownloadTest, FailedAttemptIsRetriedFromWhereItStopped) {
  std::string base = Odd("drop-once");
  NetDownUp net;
  ASSERT_TRUE(net.Init());
  const std::string path = dir_ + "/big.bin";
  Outcome o;
  EXPECT_EQ(1, Download(net, o, base + "/big.bin", path, "t", 2));
  EXPECT_TRUE(source_ == Read(path));
  EXPECT_EQ(source_.size(), o.data.size());  // half, then the other half
  EXPECT_TRUE(source_ == o.data);
}

TEST_F(DownloadTest, ErrorPagesAreNeverTakenForData) {
  std::string nginx = Nginx();
  std::string failing = Odd("error-page");
  NetDownUp net;
  ASSERT_TRUE(net.Init());
  const std::string path = dir_ + "/page.bin";
  for (const std::string& url : {nginx + "/missing.bin", failing + "/big.bin"}) {
    SCOPED_TRACE(url);
    Outcome o;
    EXPECT_EQ(0, Download(net, o, url, path, "t", 3));
    EXPECT_EQ("", o.data);
    EXPECT_EQ("", Read(path));
  }

  // A local file longer than the source: nginx answers 416, and the file is
  // fetched again whole instead.
  Write(path, source_ + "trailing junk");
  ASSERT_TRUE(win::WritePrivateProfileString("flag", "flag", "t", (path + "_flag").c_str()));
  Outcome o;
  EXPECT_EQ(1, Download(net, o, nginx + "/big.bin", path, "t"));
  EXPECT_TRUE(source_ == Read(path));
}

TEST_F(DownloadTest, RefusedRequests) {
  std::string base = Nginx();
  NetDownUp idle;
  EXPECT_FALSE(idle.DownUrl((base + "/small.txt").c_str(), kTimeout, 1, "", ""));  // before Init

  NetDownUp net;
  ASSERT_TRUE(net.Init());
  ASSERT_TRUE(net.Init());
  EXPECT_FALSE(net.DownUrl(nullptr, kTimeout, 1, "", ""));

  Outcome none;
  const std::string path = dir_ + "/none.txt";
  EXPECT_EQ(0, Download(net, none, base + "/small.txt", path, "", 0));  // no attempts
  EXPECT_EQ("", none.data);

  for (const char* url : {"file:///etc/hostname", "dict://127.0.0.1/x", "gopher://127.0.0.1/x", "scp://h/x"}) {
    Outcome o;
    EXPECT_EQ(0, Download(net, o, url, "", "", 3)) << url;
    EXPECT_EQ("", o.data) << url;
  }

  // A second download while one runs is refused and changes nothing.
  Outcome slow;
  slow.hold = true;
  net.SetDownDataCallback(OnData, &slow, OnFinish, &slow);
  ASSERT_TRUE(net.DownUrl((base + "/big.bin").c_str(), kTimeout, 1, (dir_ + "/a.bin").c_str(), ""));
  EXPECT_FALSE(net.DownUrl((base + "/small.txt").c_str(), kTimeout, 1, (dir_ + "/b.bin").c_str(), ""));
  {
    std::lock_guard<std::mutex> hold(slow.lock);
    slow.hold = false;
  }
  slow.cv.notify_all();
  WaitFinished(slow);
  std::lock_guard<std::mutex> hold(slow.lock);
  EXPECT_EQ(1, slow.status);
  EXPECT_EQ(base + "/big.bin", slow.url);
  EXPECT_FALSE(Exists(dir_ + "/b.bin"));
}

TEST_F(DownloadTest, CertificatesAreChecked) {
  ASSERT_EQ(0, std::system(("cd '" + dir_ + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem "
                            "-out cert.pem -days 1 -subj /CN=127.0.0.1 >/dev/null 2>&1").c_str()));
  LoopbackServer& s = NewServer();
  ASSERT_TRUE(StartNginx(s, dir_, www_, true));
  NetDownUp net;
  ASSERT_TRUE(net.Init());
  Outcome o;
  EXPECT_EQ(0, Download(net, o, "https://127.0.0.1:" + std::to_string(s.port()) + "/small.txt", "", ""));
  EXPECT_EQ("", o.data);
}

TEST_F(DownloadTest, ProxySettingsComeFromTheSettingsFile) {
  struct Case {
    int connect_type;  // -1: no value
    int type;
  } cases[] = {{1, 0}, {2, 4}, {3, 4}, {4, 5}, {0, -1}, {7, -1}, {-1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connect_type);
    win::HKEY key = 0;
    ASSERT_EQ(0, win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\QPXLNK\\Config", win::KEY_ALL_ACCESS, &key,
                                     nullptr));
    win::RegDeleteValue(key, "ConnectType");
    if (c.connect_type >= 0) {
      win::DWORD v = c.connect_type;
      win::RegSetValueEx(key, "ConnectType", win::REG_DWORD, &v, 4);
    }
    win::DWORD auth = 1;
    win::RegSetValueEx(key, "UserAuth", win::REG_DWORD, &auth, 4);
    win::RegSetValueEx(key, "ProxyAddr", win::REG_SZ, "192.168.100.200", 16);
    win::RegSetValueEx(key, "ProxyPort", win::REG_SZ, "8080", 5);
    win::RegSetValueEx(key, "UserName", win::REG_SZ, "user", 5);
    win::RegSetValueEx(key, "Password", win::REG_SZ, "pw", 3);
    win::RegCloseKey(key);

    NetDownUp net;
    ASSERT_TRUE(net.Init());
    int type = 99, port = 99;
    bool has_auth = false;
    char address[20] = "unset", user[16] = "unset", password[16] = "unset";
    net.GetProxySetting(type, address, port, has_auth, user, password);
    EXPECT_EQ(c.type, type);
    if (c.connect_type >= 0) {
      EXPECT_STREQ("192.168.100.200", address);
      EXPECT_EQ(8080, port);
      EXPECT_TRUE(has_auth);
      EXPECT_STREQ("user", user);
      EXPECT_STREQ("pw", password);
    } else {
      EXPECT_STREQ("", address);  // nothing else is read
      EXPECT_EQ(0, port);
    }
  }

  NetDownUp net;
  int type = 99, port = 99;
  bool auth = false;
  net.GetProxySetting(type, nullptr, port, auth, nullptr, nullptr);  // before Init: nothing
  EXPECT_EQ(99, type);
  EXPECT_EQ(99, port);
  ASSERT_TRUE(net.Init());
  net.ApplyProxySetting(5, "a-very-long-proxy-host.example", 1080, true, "a-long-user-name-here", "a-long-password-here");
  char address[20], user[16], password[16];
  net.GetProxySetting(type, address, port, auth, user, password);
  EXPECT_EQ(5, type);
  EXPECT_STREQ("a-very-long-proxy-h", address);
  EXPECT_STREQ("a-long-user-nam", user);
  EXPECT_STREQ("a-long-password", password);
  EXPECT_EQ(1080, port);
  EXPECT_TRUE(auth);
}

TEST_F(DownloadTest, ProxyIsUsedAndItsCredentialsAreNeverLogged) {
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> hold(g_log_lock);
    g_log_lines = &lines;
  }
  qor_base::QorLog::GetInstance()->GetCategoryIns("download_probe")->AttachAppender(
      qor_base::CallAppender::CreateAppender("probe", OnLog, nullptr));

  std::string base = Nginx();
  NetDownUp net;
  ASSERT_TRUE(net.Init());
  // nginx serves absolute request URIs, so it stands in for an HTTP proxy:
  // the host below exists nowhere else.
  net.ApplyProxySetting(0, "127.0.0.1", servers_.back()->port(), true, "proxyuser", "s3cretpw");
  Outcome o;
  EXPECT_EQ(1, Download(net, o, "http://qor-download.invalid/small.txt", dir_ + "/p.txt", "t"));
  EXPECT_EQ("small file\n", Read(dir_ + "/p.txt"));

  net.ApplyProxySetting(-1, "", 0, false, "", "");
  Outcome direct;
  std::string with_user = base;
  with_user.insert(7, "urluser:urlpass@");
  EXPECT_EQ(1, Download(net, direct, with_user + "/small.txt", "", ""));
  EXPECT_EQ("small file\n", direct.data);

  std::lock_guard<std::mutex> hold(g_log_lock);
  g_log_lines = nullptr;
  ASSERT_GE(lines.size(), 4u);
  for (const std::string& line : lines) {
    EXPECT_EQ(std::string::npos, line.find("s3cretpw")) << line;
    EXPECT_EQ(std::string::npos, line.find("proxyuser")) << line;
    EXPECT_EQ(std::string::npos, line.find("urlpass")) << line;
  }
}

namespace {

// Starts the next download from the finish callback of the first.
struct Chain {
  NetDownUp* net;
  std::string next_url;
  Outcome first, second;
};

void OnFirstFinished(const char* url, netdownup::Down_Fin_Status status, void* user) {
  auto* chain = static_cast<Chain*>(user);
  chain->net->SetDownDataCallback(OnData, &chain->second, OnFinish, &chain->second);
  bool started = chain->net->DownUrl(chain->next_url.c_str(), kTimeout, 1, "", "");
  OnFinish(url, started ? status : netdownup::DOWN_FAILED, &chain->first);
}

}  // namespace

TEST_F(DownloadTest, FinishCallbackMayStartTheNextDownload) {
  std::string base = Nginx();
  NetDownUp net;
  ASSERT_TRUE(net.Init());
  Chain chain;
  chain.net = &net;
  chain.next_url = base + "/small.txt";
  net.SetDownDataCallback(OnData, &chain.first, OnFirstFinished, &chain);
  ASSERT_TRUE(net.DownUrl((base + "/small.txt").c_str(), kTimeout, 1, "", ""));
  for (Outcome* o : {&chain.first, &chain.second}) {
    WaitFinished(*o);
    std::lock_guard<std::mutex> hold(o->lock);
    EXPECT_EQ(1, o->status);
    EXPECT_EQ("small file\n", o->data);
  }
}

TEST_F(DownloadTest, DestroyingARunningDownloadStopsIt) {
  std::string base = Nginx();
  Outcome o;
  o.pause_ms = 2;
  {
    NetDownUp net;
    ASSERT_TRUE(net.Init());
    net.SetDownDataCallback(OnData, &o, OnFinish, &o);
    ASSERT_TRUE(net.DownUrl((base + "/big.bin").c_str(), kTimeout, 5, (dir_ + "/x.bin").c_str(), "t"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }  // waits for the worker, which takes no more data and does not try again
  std::lock_guard<std::mutex> hold(o.lock);
  EXPECT_TRUE(o.finished);
  EXPECT_EQ(0, o.status);
  EXPECT_LT(o.data.size(), source_.size());
  EXPECT_TRUE(Exists(dir_ + "/x.bin_flag"));  // left for a later resumption
}
