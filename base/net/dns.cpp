/*
 * Resolves host names asynchronously through libevent's evdns and reports each outcome by a
 * command on the delivery thread. A request stores a DnsRecord in the instance's map and starts
 * the lookup; OnResolved copies the result into a DnsCmd, whose Execute takes the record out of
 * the map and calls the user. The instance's lock guards the map and the cancelled flags, while
 * pending_lookups counts lookups that have not called back. At the instance's end CancelLookups
 * has to come before FreeResolver, which can free only the records of finished lookups.
 */
#include <event2/dns.h>
#include <event2/util.h>
#include <netinet/in.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "base/net/dm_dns.h"
#include "base/net/kernel_cmds_internal.h"
#include "base/net/kernel_internal.h"
#include "platform/win/thread.h"

namespace qor_base {

namespace {

// What the resolver hands back to its callback, which it calls exactly once
// (with EVUTIL_EAI_CANCEL when the lookup is cancelled).
struct Lookup {
  CDMEvent* kernel = nullptr;
  int id = 0;
  evdns_getaddrinfo_request* request = nullptr;  // valid while !done
  std::atomic<bool> done{false};
};

// Counted in sleeps of 1 ms, so the wait gives up after 2000 rounds.
constexpr win::DWORD kCancelWaitMs = 2000;

}  // namespace

// Freed, with its lookup, once the lookup has called back: by its DnsCmd, or
// at the instance's end.
struct DnsRecord {
  int id = 0;
  bool cancelled = false;  // under the instance's lock
  DMDnsCallback callback = nullptr;
  void* user = nullptr;
  // The resolver holds a plain pointer to this as its callback argument, so the record must live
  // until done is set.
  std::unique_ptr<Lookup> lookup;
};

namespace {

// Makes a copy that outlives libevent's results, in the same order. The tail points at the link to
// fill next: first head, then the next field of the item just added, so skipped families leave no
// gap.
dm_addrinfo* ListOf(const evutil_addrinfo* results) {
  dm_addrinfo* head = nullptr;
  dm_addrinfo** tail = &head;
  for (const evutil_addrinfo* r = results; r; r = r->ai_next) {
    auto* item = new dm_addrinfo;
    if (r->ai_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(r->ai_addr);
      evutil_inet_ntop(AF_INET, &in->sin_addr, item->addr, sizeof item->addr);
      // The bytes are not swapped: port 80 comes out as 20480 on a little-endian machine.
      item->port = static_cast<uint16_t>(in->sin_port);
    } else if (r->ai_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(r->ai_addr);
      evutil_inet_ntop(AF_INET6, &in6->sin6_addr, item->addr, sizeof item->addr);
      item->port = static_cast<uint16_t>(in6->sin6_port);
    } else {
      delete item;
      continue;
    }
    *tail = item;
    tail = &item->next;
  }
  return head;
}

// Event thread, or the caller of DMDnsAddrinfoRequest when the answer is
// known at once.
void OnResolved(int result, evutil_addrinfo* results, void* arg) {
  auto* lookup = static_cast<Lookup*>(arg);
  CDMEvent* kernel = lookup->kernel;
  auto* cmd = new DnsCmd(kernel, result == 0 ? DnsCmd::kAnswer : DnsCmd::kFailure);
  // The first argument is the request id, the second the address list or the error code, depending
  // on the type.
  cmd->args.push_back(lookup->id);
  // The command may free the lookup as soon as it is queued.
  lookup->done.store(true);
  kernel->pending_lookups.fetch_sub(1);
  if (result == 0) {
    cmd->args.push_back(reinterpret_cast<intptr_t>(ListOf(results)));
  } else {
    cmd->args.push_back(result);
  }
  if (results) evutil_freeaddrinfo(results);
  kernel->Queue(cmd, CCmdExecutor::PRIORITY_HIGH);
}

// Event thread.
void CancelOnEventThread(int, void* arg) {
  auto* kernel = static_cast<CDMEvent*>(arg);
  AutoLock lock(kernel->lock);
  for (auto& entry : kernel->resolutions) {
    DnsRecord* record = entry.second;
    // Set before cancelling, so that the cancellation's own answer is dropped by DnsCmd and
    // reaches no user.
    record->cancelled = true;
    if (record->lookup && !record->lookup->done.load() && record->lookup->request)
      evdns_getaddrinfo_cancel(record->lookup->request);
  }
}

}  // namespace

dm_addrinfo::dm_addrinfo() : addr{}, port(0), next(nullptr) {}

dm_addrinfo& dm_addrinfo::operator=(const dm_addrinfo& other) {
  if (this != &other) {
    std::memcpy(addr, other.addr, sizeof addr);
    port = other.port;
    // Copies the link, not the items behind it: both then share the rest of the list, and only one
    // of them may be passed to FreeAddrinfo.
    next = other.next;
  }
  return *this;
}

void FreeAddrinfo(dm_addrinfo* list) {
  while (list) {
    dm_addrinfo* next = list->next;
    delete list;
    list = next;
  }
}

int DMDnsAddrinfoRequest(void* handle, const char* host, const char* service, DMDnsCallback callback,
                         void* user) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return 0;
  AutoLock lock(kernel->lock);
  if (!kernel->ready()) return 0;
  if (!kernel->dns) {
    kernel->dns = evdns_base_new(kernel->base(), EVDNS_BASE_INITIALIZE_NAMESERVERS);
    if (!kernel->dns) {
      kernel->Log(QorLog::kError, "couldn't create dns base");
      return 0;
    }
  }
  auto* record = new DnsRecord;
  record->id = kernel->next_dns_id++;
  record->callback = callback;
  record->user = user;
  record->lookup = std::make_unique<Lookup>();
  record->lookup->kernel = kernel;
  record->lookup->id = record->id;
  // In the map first: an answer known at once is queued inside the call.
  kernel->resolutions[record->id] = record;
  // Counted before the call because OnResolved may run inside it: the count then goes from 0 to 1
  // and back to 0 instead of below zero.
  kernel->pending_lookups.fetch_add(1);
  evutil_addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  Lookup* lookup = record->lookup.get();
  evdns_getaddrinfo_request* request =
      evdns_getaddrinfo(kernel->dns, host, service, &hints, &OnResolved, lookup);
  // The lookup still exists even if it has called back, because DnsCmd needs the lock held here to
  // take the record out of the map.
  if (!lookup->done.load()) lookup->request = request;
  return record->id;
}

void DMDnsAddrinfoCancel(void* handle, int id) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return;
  AutoLock lock(kernel->lock);
  auto it = kernel->resolutions.find(id);
  // Only marks the record; the lookup runs on and its DnsCmd frees both. Once that command has
  // taken the record out of the map, cancelling has no effect.
  if (it != kernel->resolutions.end()) it->second->cancelled = true;
}

bool DMDnsUseNameServerForTest(void* handle, const char* address) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel || !address) return false;
  AutoLock lock(kernel->lock);
  if (!kernel->ready()) return false;
  if (!kernel->dns) {
    kernel->dns = evdns_base_new(kernel->base(), 0);
    if (!kernel->dns) return false;
  } else {
    // A resolver made by an earlier request already holds the system's name servers, search
    // domains and hosts entries, so all three are cleared before the test server is added.
    evdns_base_clear_nameservers_and_suspend(kernel->dns);
    evdns_base_search_clear(kernel->dns);
    evdns_base_clear_host_addresses(kernel->dns);
    evdns_base_resume(kernel->dns);
  }
  return evdns_base_nameserver_ip_add(kernel->dns, address) == 0;
}

// The caller must not hold the instance's lock, since the event thread needs it to cancel. Lookups
// still open when the wait ends are left to FreeResolver.
void CancelLookups(CDMEvent& kernel) {
  if (kernel.pending_lookups.load() == 0 || !kernel.event_thread) return;
  if (kernel.event_thread->Post(&CancelOnEventThread, 0, &kernel) != 0) return;
  for (win::DWORD waited = 0; kernel.pending_lookups.load() > 0 && waited < kCancelWaitMs; ++waited)
    win::Sleep(1);
}

void FreeResolver(CDMEvent& kernel) {
  // The 0 means that requests still open are not failed through their callbacks.
  if (kernel.dns) evdns_base_free(kernel.dns, 0);
  kernel.dns = nullptr;
  for (auto& entry : kernel.resolutions) {
    // A lookup that never called back is left, with its record, rather than
    // freed under the resolver.
    if (entry.second->lookup && !entry.second->lookup->done.load()) continue;
    delete entry.second;
  }
  kernel.resolutions.clear();
}

DnsCmd::~DnsCmd() {
  // Frees the list whether or not the command was executed, so a dropped command does not leak it.
  if (type == kAnswer && args.size() == 2) FreeAddrinfo(reinterpret_cast<dm_addrinfo*>(args[1]));
}

int DnsCmd::Execute() {
  const int id = static_cast<int>(args[0]);
  DnsRecord* found = nullptr;
  {
    // Taking the record out under the lock makes this command its sole owner; the callback then
    // runs unlocked and may start or cancel requests itself.
    AutoLock lock(kernel->lock);
    auto it = kernel->resolutions.find(id);
    if (it != kernel->resolutions.end()) {
      found = it->second;
      kernel->resolutions.erase(it);
    }
  }
  if (!found) {
    kernel->Log(QorLog::kMessage, "dns req %d not existed", id);
    return 1;
  }
  std::unique_ptr<DnsRecord> record(found);
  if (record->cancelled) {
    kernel->Log(QorLog::kMessage, "dns req %d has been canceled", id);
    return 1;
  }
  if (!record->callback) {
    kernel->Log(QorLog::kWarning, "dns error callback %d", id);
    return 1;
  }
  if (type == kAnswer) {
    record->callback(id, reinterpret_cast<dm_addrinfo*>(args[1]), nullptr, record->user);
  } else {
    record->callback(id, nullptr, evutil_gai_strerror(static_cast<int>(args[1])), record->user);
  }
  return 1;
}

}  // namespace qor_base
