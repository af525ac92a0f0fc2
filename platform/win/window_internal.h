// The records behind windows and thread message queues. Not part of the
// interface.
//
// Locks: the window lock guards every window record, the class table and the
// per-thread window state (windows, focus, capture); a queue's lock (its
// waiter's mutex) guards what is queued. The window lock may be held when a
// queue lock is taken, never the other way round; neither is held while a
// window procedure runs.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/msg_ring_internal.h"
#include "platform/win/wait_internal.h"
#include "platform/win/window.h"

namespace win {
namespace detail {

struct ThreadQueue;

struct WindowClassRecord {
  WNDCLASS wc;
  std::string name;  // as registered
  ATOM atom;
  int windows = 0;  // live windows of the class
};

struct WindowRecord {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClassRecord> cls;
  std::shared_ptr<ThreadQueue> queue;  // the owner thread's, fixed
  DWORD thread_id = 0;
  std::atomic<WNDPROC> proc{nullptr};  // read on every message without the lock
  // Under the window lock:
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // popups and overlapped windows
  std::vector<HWND> children;  // bottom of the z-order first
  RECT rect{};                 // in the parent's client area, or on the screen
  std::u16string text;         // UTF-16, so that a text set in UTF-16 keeps every character
  LONG_PTR id = 0;
  LONG_PTR user_data = 0;
  HINSTANCE instance = nullptr;
  std::vector<unsigned char> extra;  // cbWndExtra bytes
  bool has_update = false;
  bool erase = false;
  RECT update{};
  // Set (under the window lock) when destruction starts; read without it.
  std::atomic<bool> destroying{false};
  std::shared_ptr<qor_platform::WindowSurface> surface;
};

// A message sent from another thread, answered through the sender's queue.
// What the sender writes for each send and the receiver reads and answers
// fills the first cache line of the record; the rest is seldom touched.
struct alignas(64) SentMessage {
  enum State { kWaiting, kSleeping, kAnswered };
  HWND hwnd;
  UINT message;
  // kSleeping is set by the sender, under its queue lock, before it sleeps on
  // its queue's waiter: only then does the answer take that lock to wake it,
  // so that a sender still spinning is answered without a lock. Once the
  // state is kAnswered the receiver touches the record no more.
  std::atomic<int> state{kWaiting};
  WPARAM wParam;
  LPARAM lParam;
  // Written by the one who answers before state becomes kAnswered, read by
  // the sender after it sees kAnswered.
  LRESULT result = 0;
  bool failed = false;  // the window's thread ended first
  SentMessage* next = nullptr;  // in the receiver's list, under its queue lock
  std::shared_ptr<ThreadQueue> sender;
  // While queued, the record itself when its sender may give up waiting
  // (a time-out): the receiver that takes it holds it then. A sender that
  // waits until answered holds its record, and its receiver holds nothing.
  std::shared_ptr<SentMessage> self;
};

// Answers a sent message (see SentMessage::state).
void AnswerSent(SentMessage& sm, LRESULT result, bool failed);

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  TIMERPROC proc;
  uint64_t due;    // on the tick clock
  bool announced;  // counted as new input for the pumping wait
};

struct ClickMemory {
  HWND hwnd = nullptr;
  UINT message = 0;  // the button-down message
  uint64_t tick = 0;
  POINT screen{};
};

// The owner takes a run of posts of this length in one step (see
// posted_count), and sees it grow in steps of kCountStep.
constexpr size_t kGatherRun = 128;
constexpr size_t kCountStep = 8;

struct ThreadQueue {
  explicit ThreadQueue(DWORD id) : thread_id(id), waiter(true) {}
  const DWORD thread_id;
  // Under the queue lock; read by every poster and sender, seldom written.
  bool alive = true;
  // Its mutex is the queue lock. Its flag, which the owner spins on before it
  // sleeps, shares a line with what a sender writes and the owner then reads
  // and clears (the arrival bits and the list of sends), so that a send
  // moves one line of the queue to the owner and back (with glibc's sizes
  // of a mutex and a condition variable: the line from offset 64 to 127).
  Waiter waiter;
  // Under the queue lock:
  UINT change_bits = 0;  // arrivals since the thread last looked
  // Sends waiting, oldest first, linked through SentMessage::next. The head
  // is also read without the lock, to see whether any waits.
  std::atomic<SentMessage*> sent_head{nullptr};
  SentMessage* sent_tail = nullptr;
  // Counts the queue's windows that have left the handle table, each counted
  // after it left: a poster that cached the queue of a window posts through
  // the cache only while the count is the one it saw when it looked the
  // window up.
  uint64_t windows_gone = 0;
  MsgRing posted;
  // For the owner to see a run of posts gather without the lock: posted's
  // size when it was 1 and at every kCountStep since, so that it is written
  // seldom, on a line of its own, which the owner reads as the run gathers.
  alignas(64) std::atomic<size_t> posted_count{0};
  // At least taken.size(): set when `taken` is filled, which is the only time
  // it grows but for TranslateMessage, which counts its own. Posters check
  // their limit against it, and read taken_count only when it says the
  // queue may be full, so that they do not pull the owner's counter over at
  // every post.
  size_t taken_bound = 0;
  std::deque<MSG> input;
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  ClickMemory last_click;
  // Under the window lock:
  std::vector<HWND> windows;  // in creation order
  HWND focus = nullptr;
  HWND capture = nullptr;
  std::atomic<int> paint_pending{0};  // windows with an update region
  // The owner thread's own: posted messages moved out of `posted` in one
  // step, ahead of everything still there, so that the owner takes a run of
  // them without contending with the posters for the lock.
  alignas(64) MsgRing taken;
  std::atomic<size_t> taken_count{0};  // taken.size(), for the posters' limit
  unsigned char key_state[256] = {};
  int in_send = 0;
  // Records of this thread's own sends, kept for the next ones: one is taken
  // again once it has been answered and its receiver has let it go. They
  // hold the queue (as their sender), so EndQueue lets them go.
  std::vector<std::shared_ptr<SentMessage>> spare_sent;
  struct {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowRecord> record;
  } last_dispatched;
};

std::mutex& WindowLock();

// Under the window lock: the windows without a parent (top-level windows of
// every thread), bottom of the z-order first, as a parent's children are.
std::vector<HWND>& TopLevelWindowsLocked();

// The calling thread's queue, made on first use.
ThreadQueue& CurrentQueue();
std::shared_ptr<ThreadQueue> CurrentQueuePtr();
std::shared_ptr<ThreadQueue> FindQueue(DWORD thread_id);
// For win::Thread: the queue exists before the thread runs, and ends (its
// windows destroyed, pending sends answered 0) before the thread is seen ended.
std::shared_ptr<ThreadQueue> CreateQueue(DWORD thread_id);
void AdoptQueue(std::shared_ptr<ThreadQueue> queue);
void EndCurrentQueue();

std::shared_ptr<WindowRecord> FindWindowRecord(HWND hwnd);
// As FindWindowRecord, setting ERROR_INVALID_WINDOW_HANDLE when it is gone.
std::shared_ptr<WindowRecord> LiveWindow(HWND hwnd);

// Adds bits to the queue's arrivals and wakes its thread.
void Wake(ThreadQueue& q, UINT bits);

// Calls the procedure of a window of the calling thread; 0 when it is gone.
LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallProcedure(const WindowRecord& rec, UINT message, WPARAM wParam, LPARAM lParam);

// Under the window lock: the window's origin on the screen.
POINT ScreenOriginLocked(const WindowRecord& w);
bool IsVisibleLocked(const WindowRecord& w);

// Under the window lock: drops a destroyed window's update region.
void ClearUpdateLocked(WindowRecord& w);
// Removes the window's timers.
void KillWindowTimers(ThreadQueue& q, HWND hwnd);

// Takes the next paint or timer message for the filter (owner thread).
bool TakePaint(ThreadQueue& q, HWND filter, UINT min, UINT max, MSG* out);
bool TakeTimer(ThreadQueue& q, HWND filter, UINT min, UINT max, bool remove, MSG* out);

// Under the queue lock: updates the thread's key state for an input message
// being taken.
void NoteInputTaken(ThreadQueue& q, const MSG& msg);

bool MessageInRange(UINT message, UINT min, UINT max);
bool MatchesWindow(HWND msg_hwnd, HWND filter);

}  // namespace detail
}  // namespace win

namespace win {
namespace detail {

// The thread's windows at its end: torn down without calling their procedures
// (as on Windows, the thread is gone).
void TearDownQueueWindows(ThreadQueue& q);

// Ends a queue: its windows go, pending sends are answered 0, posts fail.
void EndQueue(ThreadQueue& q);

// Handles the first message another thread has sent to the calling thread,
// whose queue lock `lock` holds and which has one: the lock is let go to
// handle it, and is not held on return.
void HandleFirstSend(ThreadQueue& q, std::unique_lock<std::mutex>& lock);

// The procedure of the timer (hwnd, id) of the queue, or null.
TIMERPROC FindTimerProc(ThreadQueue& q, HWND hwnd, UINT_PTR id);
// Under the queue lock: a timer falling due counts once as new input; the
// earliest future due time (tick clock) is kept in *next_due when earlier.
bool TimersDueLocked(ThreadQueue& q, uint64_t now, uint64_t* next_due);
// The real time by which to look again for a tick-clock due time.
Clock::time_point RealWakeFor(uint64_t due, uint64_t now);

}  // namespace detail
}  // namespace win
