// Helpers of the SPDY client and server tests: a recorder of every callback
// of the C interface (sessions, streams, errors, connects, server status)
// with waiting on what it has seen, and request and reply headers of each
// version as npm spdy-transport expects them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/net/easyspdy.h"

namespace spdy_test {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Stream {
  int id = 0;
  int assoc_id = 0;
  int flags = 0;
  Pairs headers;
  std::string body;
  int data_size = 0;

  std::string Header(const std::string& name) const {
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
      if (it->first == name) return it->second;
    return "(none)";
  }
};

inline easyspdy_headers* NewHeaders(const Pairs& pairs) {
  easyspdy_headers* h = easyspdy_headers_new();
  for (const auto& p : pairs) easyspdy_headers_add_header(h, p.first.c_str(), p.second.c_str());
  return h;
}

inline Pairs RequestHeaders(int version, const std::string& path, const std::string& method = "POST") {
  if (version == 2)
    return {{"method", method},
            {"url", path},
            {"version", "HTTP/1.1"},
            {"host", "127.0.0.1"},
            {"scheme", "https"}};
  return {{":method", method},
          {":path", path},
          {":version", "HTTP/1.1"},
          {":host", "127.0.0.1"},
          {":scheme", "https"}};
}

inline Pairs ReplyHeaders(int version, const std::string& status = "200") {
  if (version == 2) return {{"status", status}, {"version", "HTTP/1.1"}, {"x-reply", "qor"}};
  return {{":status", status}, {":version", "HTTP/1.1"}, {"x-reply", "qor"}};
}

inline Pairs PushHeaders(int version, const std::string& path) {
  if (version == 2)
    return {{"method", "GET"}, {"url", path},           {"host", "127.0.0.1"}, {"scheme", "https"},
            {"status", "200"}, {"version", "HTTP/1.1"}, {"x-push", "1"}};
  return {{":method", "GET"}, {":path", path},          {":host", "127.0.0.1"}, {":scheme", "https"},
          {":status", "200"}, {":version", "HTTP/1.1"}, {"x-push", "1"}};
}

// Records what the callbacks report. Sessions it is given (connected or
// accepted) get it as their user data and callbacks; on_stream may also run a
// handler on the event thread (a server answering), before the record is kept.
class Recorder {
 public:
  std::function<void(easyspdy_session*, easyspdy_stream*)> handler;

  easyspdy_session_callbacks SessionCallbacks() {
    easyspdy_session_callbacks c{};
    c.on_session_event = &OnSessionEvent;
    c.on_stream = &OnStream;
    c.on_error = &OnError;
    return c;
  }
  easyspdy_connect_callbacks ConnectCallbacks() {
    easyspdy_connect_callbacks c{};
    c.on_connect_failed = &OnConnectFailed;
    c.on_connected = &OnConnected;
    return c;
  }
  easyspdy_server_callbacks ServerCallbacks() {
    easyspdy_server_callbacks c{};
    c.on_server_status = &OnServerStatus;
    c.on_session = &OnSession;
    return c;
  }

  bool Wait(const std::function<bool(Recorder&)>& done, int seconds = 20) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] { return done(*this); });
  }
  bool WaitStreams(size_t n) {
    return Wait([n](Recorder& r) { return r.streams.size() >= n; });
  }
  bool WaitSessions(size_t n) {
    return Wait([n](Recorder& r) { return r.sessions.size() >= n; });
  }

  // Under the lock (inside Wait's predicate, or through these copies).
  template <typename T>
  T Get(T Recorder::*field) {
    std::lock_guard<std::mutex> lock(mutex_);
    return this->*field;
  }

  std::vector<Stream> streams;
  std::vector<std::pair<int, int>> errors;  // stream id, code
  std::vector<int> session_events;
  std::vector<easyspdy_session*> sessions;
  std::vector<std::pair<int, int>> connect_failures;  // why, errno
  std::vector<int> statuses;

 private:
  // Notifies under the lock: a waiter may free the recorder once it wakes.
  template <typename Fn>
  void Change(Fn fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    fn();
    changed_.notify_all();
  }
  void Adopt(easyspdy_session* session) {
    easyspdy_session_callbacks c = SessionCallbacks();
    easyspdy_session_set_callbacks(session, &c);
    easyspdy_session_set_user_data(session, this);
    Change([&] { sessions.push_back(session); });
  }

  static void OnSessionEvent(easyspdy_session*, int event, void* user) {
    auto* r = static_cast<Recorder*>(user);
    r->Change([&] { r->session_events.push_back(event); });
  }
  static void OnStream(easyspdy_session* session, easyspdy_stream* stream, void* user) {
    auto* r = static_cast<Recorder*>(user);
    Stream s;
    s.id = easyspdy_stream_get_id(stream);
    s.assoc_id = easyspdy_stream_get_assoc_id(stream);
    s.flags = easyspdy_stream_get_flags(stream);
    easyspdy_headers* h = easyspdy_stream_get_headers(stream);
    for (int i = 0; i < easyspdy_headers_get_size(h); ++i) {
      const char* name = nullptr;
      const char* value = nullptr;
      easyspdy_headers_get_header(h, i, &name, &value);
      s.headers.emplace_back(name, value);
    }
    s.body.assign(easyspdy_stream_get_data(stream),
                  static_cast<size_t>(easyspdy_stream_get_data_size(stream)));
    s.data_size = easyspdy_stream_get_data_size(stream);
    if (r->handler) r->handler(session, stream);
    r->Change([&] { r->streams.push_back(s); });
  }
  static void OnError(easyspdy_session*, int stream_id, int error, void* user) {
    auto* r = static_cast<Recorder*>(user);
    r->Change([&] { r->errors.emplace_back(stream_id, error); });
  }
  static void OnConnectFailed(easyspdy_client*, easyspdy_session*, int why, int error, void* user) {
    auto* r = static_cast<Recorder*>(user);
    r->Change([&] { r->connect_failures.emplace_back(why, error); });
  }
  static void OnConnected(easyspdy_client*, easyspdy_session* session, void* user) {
    static_cast<Recorder*>(user)->Adopt(session);
  }
  static void OnServerStatus(easyspdy_server*, int code, void* user) {
    auto* r = static_cast<Recorder*>(user);
    r->Change([&] { r->statuses.push_back(code); });
  }
  static void OnSession(easyspdy_server*, easyspdy_session* session, void* user) {
    static_cast<Recorder*>(user)->Adopt(session);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
};

// The server answers by the request's path: "/empty" a reply with FIN,
// "/parts" a reply then DATA of 10 and of 20 bytes, "/headers" a reply,
// HEADERS and DATA "tail", "/push" a reply, a
// pushed stream and the end, "/close" deletes the session; anything else
// gets its own body back with "echo:" before it.
inline void Answer(easyspdy_session* session, easyspdy_stream* request, int version) {
  easyspdy_headers* got = easyspdy_stream_get_headers(request);
  const char* path = "";
  easyspdy_headers_find_header(got, version == 2 ? "url" : ":path", &path);
  const std::string route = path;
  const int id = easyspdy_stream_get_id(request);
  easyspdy_headers* reply = NewHeaders(spdy_test::ReplyHeaders(version));
  if (route == "/close") {
    easyspdy_session_del(session);
  } else if (route == "/parts") {
    EXPECT_EQ(easyspdy_send_syn_reply_frame(session, 0, id, reply), 0);
    EXPECT_EQ(easyspdy_send_data_frame(session, 0, id, "0123456789", 10), 0);
    EXPECT_EQ(easyspdy_send_data_frame(session, 1, id, "abcdefghijklmnopqrst", 20), 0);
  } else if (route == "/headers") {
    // More headers after the reply, the body behind them.
    EXPECT_EQ(easyspdy_send_syn_reply_frame(session, 0, id, reply), 0);
    easyspdy_headers* more = NewHeaders({{"x-later", "1"}, {"x-reply", "again"}});
    EXPECT_EQ(easyspdy_send_headers_frame(session, 0, id, more), 0);
    easyspdy_headers_del(more);
    EXPECT_EQ(easyspdy_send_data_frame(session, 1, id, "tail", 4), 0);
  } else if (route == "/push") {
    EXPECT_EQ(easyspdy_begin_push(session, id, reply), 0);
    easyspdy_stream* pushed = easyspdy_stream_new();
    easyspdy_stream_set_assoc_id(pushed, id);
    easyspdy_headers* ph = NewHeaders(spdy_test::PushHeaders(version, "/pushed"));
    easyspdy_stream_set_headers(pushed, ph);
    easyspdy_headers_del(ph);
    easyspdy_stream_add_data(pushed, "pushed body", 11);
    EXPECT_EQ(easyspdy_push_stream(session, pushed), 0);
    easyspdy_stream_del(pushed);
    EXPECT_EQ(easyspdy_end_push(session, id), 0);
  } else {
    easyspdy_stream* answer = easyspdy_stream_new();
    easyspdy_stream_set_id(answer, id);
    easyspdy_stream_set_headers(answer, reply);
    if (route != "/empty") {
      easyspdy_stream_add_data(answer, "echo:", 5);
      easyspdy_stream_add_data(answer, easyspdy_stream_get_data(request),
                               easyspdy_stream_get_data_size(request));
    }
    EXPECT_EQ(easyspdy_send_stream(session, answer), 0);
    easyspdy_stream_del(answer);
  }
  easyspdy_headers_del(reply);
}

// Runs fn on the session's event thread and waits for it.
inline void OnThread(easyspdy_session* session, std::function<void(easyspdy_session*)> fn) {
  struct Call {
    std::function<void(easyspdy_session*)> fn;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  } call{std::move(fn), {}, {}, false};
  int posted = easyspdy_session_post_event(
      session,
      [](easyspdy_session* s, void* a, void*) {
        auto* c = static_cast<Call*>(a);
        c->fn(s);
        std::lock_guard<std::mutex> lock(c->m);
        c->done = true;
        c->cv.notify_all();
      },
      &call, nullptr);
  if (posted != 0) return;
  std::unique_lock<std::mutex> lock(call.m);
  call.cv.wait_for(lock, std::chrono::seconds(20), [&] { return call.done; });
}

// Sends a request of the headers, with the body when one is given, on the
// session's event thread; the stream's id.
inline int SendRequest(easyspdy_session* session, const Pairs& headers,
                       const std::string* body = nullptr) {
  int id = 0;
  OnThread(session, [&](easyspdy_session* s) {
    easyspdy_stream* request = easyspdy_stream_new();
    easyspdy_headers* h = NewHeaders(headers);
    easyspdy_stream_set_headers(request, h);
    easyspdy_headers_del(h);
    if (body) easyspdy_stream_add_data(request, body->data(), static_cast<int>(body->size()));
    easyspdy_send_stream(s, request);
    id = easyspdy_stream_get_id(request);
    easyspdy_stream_del(request);
  });
  return id;
}

}  // namespace spdy_test
