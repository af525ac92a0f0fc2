// The link, the registration and remote commands against the command-centre
// simulator over loopback, with a UI thread of the test's own.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "base/fs/dir_helper.h"
#include "base/fs/file_helper.h"
#include "core/command/cmd_invoke_proxy.h"
#include "core/command/cmd_scheduler.h"
#include "core/link/ipc_socket.h"
#include "core/object/object_manager.h"
#include "core/object/qor_com.h"
#include "core/proxy/cp_api.h"
#include "core/proxy/proxy_register.h"
#include "core/tests/centre_sim.h"
#include "core/tests/log_capture.h"
#include "core/tests/test_object.h"
#include "core/tests/ui_thread.h"
#include "platform/testing/own_process.h"
#include "platform/testing/scratch_test.h"
#include "platform/text/code_page.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"

namespace {

// EndProxy stops the process's scheduler, which never starts again.
QOR_OWN_PROCESS("CentreLinkTest.*");

using cmd_system::CmdInvokeProxy;
using cmd_system::ProxyRegister;
using obj_system::ObjectManager;
using qor_core_test::CentreSim;
using qor_core_test::LogCapture;
using qor_core_test::TestObject;
using qor_core_test::UiThread;
using qor_value::Value;

// Builds the control message that makes the simulator issue a command to this process. With wait
// true the tests read "ok" and "value" from the reply; with wait false they look at "sent", since
// no result comes back.
Json::Value Command(const char* path, const char* func,
                    Json::Value params = Json::Value(Json::arrayValue), bool wait = true) {
  Json::Value c;
  c["cmd"] = "command";
  c["path"] = path;
  c["func"] = func;
  c["params"] = params;
  c["wait"] = wait;
  return c;
}

// An integer parameter or result travels in the simulator's JSON as an object, so 2 becomes
// {"int": 2}; text parameters are appended as bare strings.
Json::Value Int(int v) {
  Json::Value j;
  j["int"] = v;
  return j;
}

// Every path of a tree the centre keeps, depth first.
void Paths(const Json::Value& node, std::vector<std::string>* out) {
  out->push_back(node["path"].asString());
  for (const Json::Value& c : node["children"]) Paths(c, out);
}

// The count includes the entries "." and ".." and the descriptor opendir itself holds, so it is
// three too high each time. Compare two results with each other; do not read one as an absolute
// number. If the directory cannot be opened the result is 0.
int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

class CentreLinkTest : public qor_test::ScratchTest {
 protected:
  // Builds the state the tests share: a scratch folder as the executable's folder, a UI thread,
  // and a tree with one object. The proxy is not started here, because each test must first write
  // the port it wants.
  void SetUp() override {
    setenv("QOR_EXE_DIR", dir_.c_str(), 1);
    qor_core_test::RegisterTestTemplates();
    ui_ = std::make_unique<UiThread>();
    ObjectManager::GetInstance()->SetMgrPath("npdemo");
    // A null parent hangs the object directly below the root, hence the path "target" that the
    // tests use in commands and tree comparisons.
    ASSERT_TRUE(
        ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &target_, "target"));
  }
  // The order matters: EndProxy runs on the UI thread, so that thread must still exist, and
  // target_ must leave the process-wide tree before the fixture destroys it. A simulator local to
  // a test body is already gone by now. Tests that ended the proxy themselves get a second
  // EndProxy here.
  void TearDown() override {
    ui_->Run([] { ProxyRegister::GetInstance()->EndProxy(); });
    ObjectManager::GetInstance()->DelNode(&target_);
    ui_.reset();
    unsetenv("QOR_EXE_DIR");
  }
  // Call this before Begin: the port is looked up while the proxy starts, as the test without a
  // port entry shows.
  void WritePort(uint16_t port) {
    Write("cfg/system/listenports.ini",
          "[LISTENPORTS]\r\ncommand_center=" + std::to_string(port) + "\r\n");
  }
  bool Begin() {
    return ProxyRegister::GetInstance()->BeginProxy(ObjectManager::GetInstance(), ui_->window());
  }
  // Waits until the last process that connected has sent all three registration messages.
  bool Registered(CentreSim& centre, int connections = 1) {
    return centre.WaitFor([&] {
      // Connections accumulate over the simulator's life, so after a drop the caller passes a
      // higher number. Without this check the counts left by the previous connection could satisfy
      // the wait before the link has come back.
      if (centre.Connections() < static_cast<unsigned>(connections)) return false;
      Json::Value c = centre.Client();
      return c["registrations"].asInt() >= 1 && c["templateMessages"].asInt() >= 1 &&
             c["treeMessages"].asInt() >= 1;
    });
  }

  // Held by pointer so that SetUp can create the thread after the environment is set and TearDown
  // can end it at a chosen point, before the other members go.
  std::unique_ptr<UiThread> ui_;
  TestObject target_{"CTestObject"};
};

TEST_F(CentreLinkTest, ConnectingSendsTheRegistrationTheTemplatesAndTheTree) {
  CentreSim centre;
  ASSERT_TRUE(centre.ok());
  WritePort(centre.port());
  // Set before Begin, because the registration message carries the name.
  ObjectManager::SetAppName("demo_app");
  TestObject child("CPluginStock");
  // The child joins the tree before the proxy starts, so the first tree message must already
  // contain two levels below the root.
  ASSERT_TRUE(ObjectManager::GetInstance()->AddNode(&target_, &child, "stock"));
  ASSERT_TRUE(Begin());
  ASSERT_TRUE(Registered(centre));
  Json::Value c = centre.Client();
  EXPECT_EQ(c["registration"]["name"].asString(), "demo_app");
  EXPECT_EQ(c["registration"]["id"].asUInt(), win::GetCurrentProcessId());
  std::string dir, name;
  qor_base::DirHelper::GetExeDir(dir);
  qor_base::FileHelper::GetExeName(name);
  EXPECT_EQ(c["registration"]["cmd"].asString(), dir + name) << "the program, without its arguments";
  bool found = false;
  for (const Json::Value& t : c["templates"]) {
    if (t["name"].asString() != "CTestObject") continue;
    found = true;
    // The size is asserted, not just expected, because the checks below index up to entry 7.
    ASSERT_EQ(t["funcs"].size(), 8u) << "seven methods, then the command";
    EXPECT_EQ(t["funcs"][1]["name"].asString(), "OnInvoke_Add");
    EXPECT_EQ(t["funcs"][1]["param_name"].asString(), "a,b");
    // The simulator hands text back as UTF-8 in its JSON, while the literal here is in the
    // library's GBK, so one side has to be converted.
    EXPECT_EQ(qor_platform::Utf8ToGbk(t["funcs"][1]["document"].asString()), "相加");
    EXPECT_EQ(t["funcs"][7]["type"].asInt(), 1);
    EXPECT_EQ(t["funcs"][7]["id"].asInt(), 1000);
    EXPECT_EQ(t["funcs"][7]["name"].asString(), "") << "commands go by id";
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(c["tree"]["template"].asString(), "ObjectManager");
  std::vector<std::string> paths;
  Paths(c["tree"], &paths);
  // The root's own path does not prefix those of its descendants: the child is "target\stock", not
  // "npdemo\target\stock".
  EXPECT_EQ(paths, (std::vector<std::string>{"npdemo", "target", "target\\stock"}));

  // The centre asks for the tree again.
  ASSERT_TRUE(centre.Call("askTree")["sent"].asBool());
  // One tree message came with the registration and the request adds the second, so the count must
  // reach exactly 2.
  EXPECT_TRUE(centre.WaitFor([&] { return centre.Client()["treeMessages"].asInt() == 2; }));
  // The child is a local of this test, so it has to leave the tree before it is destroyed;
  // TearDown removes just target_.
  ObjectManager::GetInstance()->DelNode(&child);
}

TEST_F(CentreLinkTest, TheLinkRegistersLateAndAgainAfterTheCentreRestarts) {
  // The port is picked without starting a listener on it, so Begin finds nobody there.
  const uint16_t port = qor_core_test::FreePort();
  WritePort(port);
  ASSERT_TRUE(Begin()) << "the scheduler's result, centre or not";
  // Leaves time for a first connection attempt to fail, so that the registration below depends on
  // the link trying again.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  CentreSim centre({"--port", std::to_string(port)});
  ASSERT_TRUE(centre.ok());
  ASSERT_TRUE(Registered(centre)) << "registration follows the connection";
  Json::Value restart;
  restart["cmd"] = "restart";
  restart["ms"] = 300;
  // The restarted centre must be on the same port, because the configuration file still names the
  // old one and nothing rewrites it.
  ASSERT_EQ(centre.Call(restart)["port"].asUInt(), port);
  EXPECT_TRUE(Registered(centre, 2)) << "a new connection, a new registration";
  EXPECT_EQ(IPCSocket::GetInstance()->GetState(), IPCSocket::kConnected);
}

TEST_F(CentreLinkTest, NodesAddedAndRemovedAreReported) {
  CentreSim centre;
  WritePort(centre.port());
  ASSERT_TRUE(Begin());
  ASSERT_TRUE(Registered(centre));
  TestObject a("CTestObject"), b("CTestObject"), c("CTestObject");
  ObjectManager* m = ObjectManager::GetInstance();
  ASSERT_TRUE(m->AddNode(&target_, &a, "a"));
  ASSERT_TRUE(m->AddNode(&a, &b, "b"));
  ASSERT_TRUE(m->AddNode(static_cast<IQorObject*>(nullptr), &c, "c"));
  std::vector<std::string> paths;
  ASSERT_TRUE(centre.WaitFor([&] {
    paths.clear();
    Paths(centre.Client()["tree"], &paths);
    // Five nodes: the root, target, and the three added here. The wait is on the count because
    // each addition is reported separately and the tree grows step by step.
    return paths.size() == 5;
  }));
  EXPECT_EQ(paths, (std::vector<std::string>{"npdemo", "target", "target\\a", "target\\a\\b", "c"}));
  Json::Value clear;
  clear["cmd"] = "received";
  clear["clear"] = true;
  // The answer is discarded: this call just empties the simulator's packet record, so that the
  // next one returns what was received after this point, without the registration and the
  // additions.
  centre.Call(clear);
  // Taken while the object is still in the tree, as the id is needed for the comparison after its
  // removal.
  const uint32_t a_id = ObjectManager::GetIDByIns(&a);
  m->DelNode(&a);
  ASSERT_TRUE(centre.WaitFor([&] {
    paths.clear();
    Paths(centre.Client()["tree"], &paths);
    // Removing "a" takes "a\b" with it, so five nodes become three: the root, target and "c".
    return paths.size() == 3;
  })) << "the node went with its subtree";
  int removals = 0;
  const Json::Value packets = centre.Call(clear)["packets"];
  for (const Json::Value& p : packets) {
    // Type 12 is the removal report. Other packets may arrive in the same interval and do not
    // count.
    if (p["type"].asInt() != 12) continue;
    ++removals;
    EXPECT_EQ(p["node"].asUInt(), a_id);
  }
  EXPECT_EQ(removals, 1) << "one report for the removed object only: " << packets;
  m->DelNode(&c);
}

// Sends commands from the simulator to this process and checks the answers. A refused command is
// still answered: "ok" is false and the value holds a code, here 6 for a method barred to remote
// callers and 5 for a name the object does not have.
TEST_F(CentreLinkTest, CommandsOfTheCentreAreAnsweredOrRefused) {
  CentreSim centre;
  WritePort(centre.port());
  ASSERT_TRUE(Begin());
  ASSERT_TRUE(Registered(centre));
  LogCapture log;
  Json::Value params(Json::arrayValue);
  params.append(Int(2));
  params.append(Int(40));
  Json::Value reply = centre.Call(Command("target", "OnInvoke_Add", params))["reply"];
  EXPECT_TRUE(reply["ok"].asBool());
  EXPECT_TRUE(reply["echoed"].asBool()) << "the reply header echoes the request's";
  EXPECT_EQ(reply["value"]["int"].asInt(), 42);
  ASSERT_FALSE(target_.Threads().empty()) << "the command ran";
  EXPECT_EQ(target_.Threads().back(), ui_->id()) << "run on the UI thread";

  Json::Value one(Json::arrayValue);
  one.append(Int(99));
  reply = centre.Call(Command("target", "OnInvoke_TakeTable", one))["reply"];
  EXPECT_FALSE(reply["ok"].asBool()) << "in-process only";
  EXPECT_EQ(reply["value"]["int"].asInt(), 6);
  EXPECT_TRUE(log.Has("命令调度：命令中心调用的命令(OnInvoke_TakeTable)只能在进程内调用，拒绝执行！"));
  reply = centre.Call(Command("target", "OnInvoke_None"))["reply"];
  EXPECT_FALSE(reply["ok"].asBool());
  EXPECT_EQ(reply["value"]["int"].asInt(), 5);
  Json::Value other = Command("target", "OnInvoke_Add", params);
  other["app"] = "another_app";
  reply = centre.Call(other)["reply"];
  EXPECT_FALSE(reply["ok"].asBool()) << "a command for another application is not run here";

  // Posted: run without a reply.
  target_.ClearCalls();
  Json::Value posted(Json::arrayValue);
  posted.append("by post");
  EXPECT_TRUE(centre.Call(Command("target", "OnInvoke_Echo", posted, false))["reply"]["sent"].asBool());
  EXPECT_TRUE(centre.WaitFor([&] {
    for (const std::string& c : target_.Calls())
      if (c == "Echo:by post") return true;
    return false;
  }));
  // A matrix result travels.
  reply = centre.Call(Command("CTestObject", "OnInvoke_Seen"))["reply"];
  EXPECT_TRUE(reply["ok"].asBool());
  EXPECT_EQ(reply["value"]["matrix"].size(), 1u);
  ASSERT_FALSE(target_.Calls().empty());
  EXPECT_EQ(target_.Calls().back(), "Seen");
}

TEST_F(CentreLinkTest, OurCommandsToAnotherApplicationGoThroughTheCentre) {
  CentreSim centre;
  WritePort(centre.port());
  ASSERT_TRUE(Begin());
  ASSERT_TRUE(Registered(centre));
  CmdInvokeProxy proxy(nullptr);
  std::vector<Value> values{Value("hello"), Value(7)};
  // The pointers refer into the vector above, which must therefore not grow or go away while the
  // commands use them.
  std::vector<Value*> params{&values[0], &values[1]};
  Value result;
  ASSERT_TRUE(proxy.SendCommand("main_app", "root\\view", "OnInvoke_Show", &params, &result, 5000));
  EXPECT_STREQ(result.Str(), "hello") << "the centre answers with the first parameter";
  ASSERT_TRUE(proxy.PostCommand("main_app", "root\\view", "OnInvoke_Later", &params));
  Json::Value requests;
  // PostCommand returns without waiting for the centre, so the second request may arrive a little
  // later; the wait ends once both are recorded.
  ASSERT_TRUE(centre.WaitFor([&] {
    Json::Value r;
    r["cmd"] = "requests";
    requests = centre.Call(r)["requests"];
    return requests.size() == 2;
  }));
  EXPECT_EQ(requests[0]["func"].asString(), "OnInvoke_Show");
  EXPECT_EQ(requests[0]["path"].asString(), "root\\view");
  EXPECT_EQ(requests[0]["params"][1]["int"].asInt(), 7);
  EXPECT_TRUE(requests[0]["wantsReply"].asBool());
  // A request that expects an answer carries a non-zero flag, whereas the posted one below carries
  // "0".
  EXPECT_NE(requests[0]["flag"].asString(), "0");
  EXPECT_EQ(requests[1]["trans_ss"].asUInt(), 4u) << "posted: no reply wanted";
  EXPECT_EQ(requests[1]["flag"].asString(), "0");

  Json::Value fail;
  fail["cmd"] = "set";
  fail["replyMode"] = "fail";
  // From here on the simulator answers requests with a failure, so the next send is refused by the
  // peer, unlike the one after it, which fails before anything leaves this process.
  centre.Call(fail);
  Value refused;
  EXPECT_FALSE(proxy.SendCommand("main_app", "x", "f", nullptr, &refused, 5000));
  EXPECT_EQ(refused.Int(), 0) << "the peer sent no value";

  // An int beyond 32 bits is not cut on the way: the command is not sent.
  LogCapture log;
  // 2 to the power 40 is 1099511627776, the number the log line quotes, far above the 32-bit
  // maximum of 2147483647.
  Value big(int64_t{1} << 40);
  std::vector<Value*> big_params{&big};
  Value unsent;
  EXPECT_FALSE(proxy.SendCommand("main_app", "x", "f", &big_params, &unsent, 5000));
  EXPECT_EQ(unsent.Int(), 2) << "a remote command that could not be sent";
  EXPECT_TRUE(log.Has("消息编码：整数1099511627776超出32位，无法编码！"));
}

TEST_F(CentreLinkTest, ASilentCentreFailsARemoteCallAfterTenSecondsWhileTheUiThreadWorks) {
  CentreSim centre({"--silent"});
  WritePort(centre.port());
  ASSERT_TRUE(Begin());
  ASSERT_TRUE(Registered(centre));
  bool ok = true;
  // A recognisable start value, so that any write to the result during the failed call would show.
  Value result("kept");
  double seconds = 0;
  // Atomic because the poster thread reads it while the test thread clears it.
  std::atomic<bool> waiting{true};
  std::thread poster([&] {
    // Local commands posted while the UI thread waits for the centre still run.
    CmdInvokeProxy local(nullptr);
    while (waiting) {
      std::vector<Value> v{Value("during")};
      std::vector<Value*> p{&v[0]};
      local.PostCommand("@", "target", "OnInvoke_Echo", &p);
      // One post about every 300 ms gives some 33 over a ten-second wait, so the 10 demanded at
      // the end leave ample room for a slow machine.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  // The remote call is made on the UI thread itself, the thread that also has to run the local
  // commands. They can get through only if the wait inside SendCommand keeps serving the queue.
  ui_->Run([&] {
    CmdInvokeProxy proxy(nullptr);
    const auto start = std::chrono::steady_clock::now();
    // The caller sets no limit, so the end of the wait has to come from the link's own time-out.
    ok = proxy.SendCommand("main_app", "x", "f", nullptr, &result, CmdInvokeProxy::kInfinite);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  waiting = false;
  // The poster uses locals of this test by reference, so it must finish before they go out of
  // scope, and before the results are judged.
  poster.join();
  EXPECT_FALSE(ok);
  EXPECT_GE(seconds, 9.0);
  EXPECT_LT(seconds, 20.0);
  EXPECT_STREQ(result.Str(), "kept") << "a remote time-out leaves the Value as it was";
  int during = 0;
  for (const std::string& c : target_.Calls()) during += c == "Echo:during";
  EXPECT_GE(during, 10);
}

TEST_F(CentreLinkTest, EndProxyWaitsForTheHandshakeOnlyWhileTheCentreIsThere) {
  CentreSim centre;
  WritePort(centre.port());
  ASSERT_TRUE(Begin());
  ASSERT_TRUE(Registered(centre));
  // Counted before EndProxy: the handshake's token takes an entry in this table, and the count
  // must be back at this value afterwards.
  const size_t handles = qor_platform::HandleTable::Instance().Count();
  const auto start = std::chrono::steady_clock::now();
  ui_->Run([] { ProxyRegister::GetInstance()->EndProxy(); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The bound lies below the roughly four seconds that EndProxy spends on a silent centre, so
  // passing it means the answer ended the wait and not the time-out.
  EXPECT_LT(seconds, 3.5) << "answered at once";
  Json::Value h;
  h["cmd"] = "handshakes";
  Json::Value handshakes = centre.Call(h)["handshakes"];
  ASSERT_EQ(handshakes.size(), 1u);
  const std::string token = handshakes[0]["text"].asString();
  EXPECT_FALSE(token.empty());
  EXPECT_LT(std::stoull(token), 1ull << 31) << "a handle-table id, not an address";
  EXPECT_EQ(qor_platform::HandleTable::Instance().Count(), handles) << "the token was released";
  EXPECT_EQ(IPCSocket::GetInstance()->GetState(), IPCSocket::kNotConnected);
}

TEST_F(CentreLinkTest, EndProxyDoesNotWaitForACentreThatIsGone) {
  {
    // The inner block destroys the simulator while the proxy is still running, which is how the
    // centre disappears here.
    CentreSim centre;
    WritePort(centre.port());
    ASSERT_TRUE(Begin());
    ASSERT_TRUE(Registered(centre));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the link sees the centre go
  const auto start = std::chrono::steady_clock::now();
  ui_->Run([] { ProxyRegister::GetInstance()->EndProxy(); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Well below the four-second handshake wait, so a wait that ran to its end would fail this.
  EXPECT_LT(seconds, 2.0);
}

// The simulator takes the registration but does not answer the final handshake, so EndProxy must
// run into its time-out. The lower bound shows that it waited, the upper one that it gave up.
TEST_F(CentreLinkTest, ASilentCentreGetsItsFourSecondsAtTheEnd) {
  CentreSim centre({"--silent"});
  WritePort(centre.port());
  ASSERT_TRUE(Begin());
  ASSERT_TRUE(Registered(centre));
  const auto start = std::chrono::steady_clock::now();
  ui_->Run([] { ProxyRegister::GetInstance()->EndProxy(); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 3.5);
  EXPECT_LT(seconds, 10.0);
}

TEST_F(CentreLinkTest, TheLinkComesBackAfterDropsWithoutGrowing) {
  CentreSim centre;
  WritePort(centre.port());
  ASSERT_TRUE(Begin());
  ASSERT_TRUE(Registered(centre));
  // The baselines are taken with the link up, so the descriptor of one live connection is already
  // in them.
  const int descriptors = OpenDescriptors();
  const size_t handles = qor_platform::HandleTable::Instance().Count();
  const int32_t live = qor_com::CBaseObject::ObjectsActive();
  Json::Value drop;
  drop["cmd"] = "drop";
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(centre.Call(drop)["dropped"].asInt(), 1) << i;
    // The first connection counts as 1, so after the drop with i = 0 the total must reach 2, and
    // after the last one, i = 29, it must reach 31.
    ASSERT_TRUE(Registered(centre, i + 2)) << i;
  }
  EXPECT_EQ(IPCSocket::GetInstance()->GetState(), IPCSocket::kConnected);
  // One extra descriptor is tolerated, but a leak of one per reconnection would add 30. The handle
  // and object counts must match exactly.
  EXPECT_LE(OpenDescriptors(), descriptors + 1);
  EXPECT_EQ(qor_platform::HandleTable::Instance().Count(), handles);
  EXPECT_EQ(qor_com::CBaseObject::ObjectsActive(), live);
}

// Plain functions rather than lambdas with captures, because the link takes function pointers and
// the listener's address is also what removes it again.
bool QuietListener(SOCKET_STATUS, void*) { return true; }
bool QuietHandler(int, const char*, unsigned int, void*) { return true; }

// A local command runs its method under the tree's lock on the UI thread;
// this one registers with the link while the link, on its own thread, wants
// that lock: first as the link comes back and its registration (a status
// listener) reports the tree, then as the centre asks for the tree (a read
// handler). Neither thread may wait for the other; a watchdog ends a hang.
TEST_F(CentreLinkTest, AMethodThatRegistersWithTheLinkWhileTheLinkWantsTheTreeDoesNotHang) {
  CentreSim centre;
  WritePort(centre.port());
  ASSERT_TRUE(Begin());
  ASSERT_TRUE(Registered(centre));
  win::Event done(true, false);
  std::vector<std::string> steps;
  // Runs inside OnInvoke_Hook on the UI thread, so everything in it happens while that command is
  // executing. Each step is recorded once it is past, so the list shows the order reached.
  target_.hook = [&] {
    Json::Value drop;
    drop["cmd"] = "drop";
    steps.push_back("dropped " + std::to_string(centre.Call(drop)["dropped"].asInt()));
    centre.WaitFor([&] { return centre.Connections() >= 2; });
    // The link's thread is inside the registration by now, waiting for the tree.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ProxyRegister::GetInstance()->AddIPCStatusListener(&QuietListener, nullptr);
    steps.push_back("listening");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // to_string turns the bool into a number, hence "asked 1" in the expected steps.
    steps.push_back("asked " + std::to_string(centre.Call("askTree")["sent"].asBool()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ProxyRegister::GetInstance()->RegIPCListener(200, &QuietHandler, nullptr);
    steps.push_back("handling");
    done.Set();
  };
  CmdInvokeProxy local(nullptr);
  ASSERT_TRUE(local.PostCommand("@", "target", "OnInvoke_Hook", nullptr));
  if (done.Wait(30000) != win::WAIT_OBJECT_0) {
    // Both threads wait for good: nothing can end this process cleanly.
    std::fprintf(stderr, "the UI thread and the link's thread wait for each other\n");
    std::fflush(stderr);
    // Skips destructors and TearDown, which would run EndProxy on the stuck UI thread and so hang
    // as well.
    std::_Exit(1);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"dropped 1", "listening", "asked 1", "handling"}));
  EXPECT_TRUE(Registered(centre, 2)) << "the registration goes on once the method returns";
  // One tree message belongs to the registration after the reconnection and one to the request
  // made from the hook.
  EXPECT_TRUE(centre.WaitFor([&] { return centre.Client()["treeMessages"].asInt() >= 2; }))
      << "and the tree asked for is sent";
  ProxyRegister::GetInstance()->RemoveIPCStatusListener(&QuietListener);
  ProxyRegister::GetInstance()->UnregIPCListener(200);
  // The hook captures this test's locals by reference while target_ lives on in the fixture, so it
  // must be cleared before they go. The two listeners above sit in process-wide singletons and are
  // taken out for the same kind of reason.
  target_.hook = nullptr;
}

TEST_F(CentreLinkTest, WhatTheCentreSendsMalformedIsDropped) {
  CentreSim centre;
  WritePort(centre.port());
  ASSERT_TRUE(Begin());
  ASSERT_TRUE(Registered(centre));
  LogCapture log;
  struct Raw {
    int type;
    const char* base64;
  };
  // A type without a handler, and command messages that are no table lists.
  for (const Raw& r : {Raw{7, "AAAA"}, Raw{4, ""}, Raw{4, "bm90IGEgdGFibGU="},
                       Raw{8, "OTk5OTk5OTk5OTk5OTk5OTk5OTk="}, Raw{3, "eHl6"}}) {
    Json::Value raw;
    raw["cmd"] = "raw";
    raw["type"] = r.type;
    raw["payload"] = r.base64;
    // This confirms just that the simulator sent the message; how the link took it shows in the
    // command and the log lines below.
    ASSERT_TRUE(centre.Call(raw)["sent"].asBool());
  }
  Json::Value params(Json::arrayValue);
  params.append(Int(1));
  params.append(Int(2));
  Json::Value reply = centre.Call(Command("target", "OnInvoke_Add", params))["reply"];
  // A good command after the bad ones proves that the connection and the scheduler survived them:
  // 1 + 2 must come back as 3.
  EXPECT_EQ(reply["value"]["int"].asInt(), 3) << "the link carries on";
  // Type 7 has no handler and the bad command messages are ignored: the only
  // lines are those of the tree request (type 3) and of the good command.
  for (const std::string& line : log.Lines()) {
    EXPECT_TRUE(line.find("代理：发送实例树！") != std::string::npos ||
                line.find("命令调度：收到远程消息，子类型=1") != std::string::npos)
        << line;
  }
  EXPECT_FALSE(IPCSocket::GetInstance()->Register(4, nullptr, nullptr))
      << "the scheduler's handler stays";
}

TEST_F(CentreLinkTest, AMissingPortFailsTheConnect) {
  // The file and its section exist but the command_center key does not, so it is the lookup of the
  // port that fails. Begin still succeeds, as its result is the scheduler's.
  Write("cfg/system/listenports.ini", "[LISTENPORTS]\r\nother=1\r\n");
  LogCapture log;
  ASSERT_TRUE(Begin());
  EXPECT_TRUE(log.Has("IPC：获取端口失败！"));
  EXPECT_FALSE(IPCSocket::GetInstance()->Connect());
  EXPECT_FALSE(IPCSocket::GetInstance()->Send(1, "x", 1));
}

TEST_F(CentreLinkTest, AListenerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  // Carries two things from the child to the parent: a single byte once the child listens, then
  // the number of bytes it received.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const uint16_t port = qor_core_test::FreePort();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A stranger's "centre": it counts the bytes the connection brings.
    close(report[0]);
    // The group goes first: once the user id is no longer root, the process may not change its
    // group any more.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) _exit(1);
    // Sent after listen has succeeded, so the parent cannot start the link before there is
    // something to connect to.
    char ready = 'r';
    (void)!write(report[1], &ready, 1);
    // Blocks until the link connects. The read loop below then ends when the other side closes, so
    // a refused connection yields a total of 0.
    int conn = accept(fd, nullptr, nullptr);
    long total = 0;
    char buffer[4096];
    ssize_t n;
    while ((n = read(conn, buffer, sizeof buffer)) > 0) total += n;
    (void)!write(report[1], &total, sizeof total);
    // _exit leaves at once, so the forked copy does not run the test framework's remaining code or
    // the parent's static destructors.
    _exit(0);
  }
  // With the parent's write end closed, a child that dies early makes the reads below return end
  // of file instead of blocking for good.
  close(report[1]);
  char ready = 0;
  ASSERT_EQ(read(report[0], &ready, 1), 1);
  WritePort(port);
  LogCapture log;
  ASSERT_TRUE(Begin());
  long received = -1;
  // Returns once the child has seen its connection close, so the log and the state are checked
  // after the refusal.
  ASSERT_EQ(read(report[0], &received, sizeof received), static_cast<ssize_t>(sizeof received));
  EXPECT_EQ(received, 0) << "nothing was sent to it";
  EXPECT_TRUE(log.Has("IPC：端口" + std::to_string(port) + "的监听者不属于本用户，拒绝连接！"));
  EXPECT_NE(IPCSocket::GetInstance()->GetState(), IPCSocket::kConnected);
  // The child has normally exited by now; the kill covers one that has not, and waitpid collects
  // it so that no zombie remains.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(report[0]);
}

TEST_F(CentreLinkTest, TheCFunctions) {
  CentreSim centre;
  WritePort(centre.port());
  ASSERT_EQ(CP_BeginProxy(ui_->window()), 0);
  ASSERT_TRUE(Registered(centre));
  // The C entry point gives the tree its own root path, in place of the "npdemo" set up by the
  // fixture.
  EXPECT_EQ(centre.Client()["tree"]["path"].asString(), "qor_proxy_capi");

  // A null array with a count of 2, and a negative count, are both refused with 1 before any
  // command is queued.
  EXPECT_EQ(CP_PostCommand("@", "target", "OnInvoke_Echo", nullptr, 2), 1);
  EXPECT_EQ(CP_PostCommand("@", "target", "OnInvoke_Echo", nullptr, -1), 1);
  // The types used in this test are 0 for nothing, 1 for an integer, 2 for a float and 3 for text.
  // Type 4 is none of these, and text with a null pointer is refused too.
  CP_VALUE bad{4, {}};
  CP_VALUE no_text{3, {}};
  no_text.value.text = nullptr;
  target_.ClearCalls();
  EXPECT_EQ(CP_PostCommand("@", "target", "OnInvoke_Echo", &bad, 1), 1);
  EXPECT_EQ(CP_PostCommand("@", "target", "OnInvoke_Echo", &no_text, 1), 1);
  char text[] = "posted";
  CP_VALUE posted{3, {}};
  posted.value.text = text;
  EXPECT_EQ(CP_PostCommand("@", "target", "OnInvoke_Echo", &posted, 1), 0);

  CP_VALUE result{0, {}};
  EXPECT_EQ(CP_SendCommand("@", "target", "OnInvoke_Echo", &posted, 1, &result), 0);
  ASSERT_EQ(result.type, 3);
  EXPECT_STREQ(result.value.text, "posted");
  // A text result belongs to the caller and is given back here, which also resets the record to
  // type 0 with a null pointer, ready for reuse.
  CP_FreeValue(&result);
  EXPECT_EQ(result.type, 0);
  EXPECT_EQ(result.value.text, nullptr);
  CP_FreeValue(nullptr);
  // Two entries, one from the post and one from the send. The four refused posts would have added
  // more.
  EXPECT_EQ((std::vector<std::string>{"Echo:posted", "Echo:posted"}), target_.Calls())
      << "nothing of the refused";

  CP_VALUE numbers[2] = {{1, {}}, {2, {}}};
  // Too large for 32 bits, yet accepted, because a local command is not encoded into a message for
  // the centre as a remote one is.
  numbers[0].value.i = 5000000000LL;
  numbers[1].value.f = 0.5f;
  EXPECT_EQ(CP_SendCommand("@", "target", "OnInvoke_Echo", numbers, 2, &result), 0);
  EXPECT_EQ(result.type, 1);
  EXPECT_EQ(result.value.i, 5000000000LL) << "the payload holds a whole int";
  CP_VALUE remote{1, {}};
  remote.value.i = 12;
  // The simulator answers with the first parameter, so the 12 has gone out through the link and
  // come back.
  EXPECT_EQ(CP_SendCommand("main_app", "view", "OnInvoke_X", &remote, 1, &result), 0);
  EXPECT_EQ(result.type, 1);
  EXPECT_EQ(result.value.i, 12);
  EXPECT_EQ(CP_SendCommand("@", "nowhere", "OnInvoke_Echo", nullptr, 0, &result), 1);
  // The 12 is still the result of the previous call: on failure the record is not written, so a
  // caller must check the return value before reading it.
  EXPECT_EQ(result.value.i, 12) << "a failed send leaves the record";
  // Ended on the UI thread, as in the other tests, and while the centre is still there to answer
  // the handshake.
  ui_->Run([] { CP_EndProxy(); });
}

}  // namespace
