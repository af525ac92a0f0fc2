// The socket tables are text: a header line, then one line per socket with
// "sl local rem st tx:rx tr:when retrnsmt uid ..." separated by blanks. An
// address is printed as the hex of its 32-bit words as they lie in memory
// (network byte order inside), the port as the hex of its value.
#include "platform/net/listener_owner.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace qor_platform {

namespace {

constexpr std::string_view kListenState = "0A";

bool ParseHex(std::string_view text, uint64_t* out) {
  if (text.empty() || text.size() > 16) return false;
  uint64_t v = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  *out = v;
  return true;
}

bool ParseDecimal(std::string_view text, uint32_t* out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// The address bytes of "HEXWORDS" in network order: 4 or 16 of them.
bool ParseAddress(std::string_view hex, size_t bytes, uint8_t* out) {
  if (hex.size() != bytes * 2) return false;
  for (size_t i = 0; i < bytes / 4; ++i) {
    uint64_t word = 0;
    if (!ParseHex(hex.substr(i * 8, 8), &word)) return false;
    uint32_t w = static_cast<uint32_t>(word);
    std::memcpy(out + i * 4, &w, 4);
  }
  return true;
}

// Whether a listener bound to the address takes connections to 127.0.0.1.
bool TakesLoopback(const uint8_t* a, bool ipv6) {
  static const uint8_t kLoopback[4] = {127, 0, 0, 1};
  static const uint8_t kAny[4] = {0, 0, 0, 0};
  if (!ipv6) return std::memcmp(a, kLoopback, 4) == 0 || std::memcmp(a, kAny, 4) == 0;
  static const uint8_t kZero[16] = {};
  if (std::memcmp(a, kZero, 16) == 0) return true;  // "::", unless it is IPv6-only
  static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::memcmp(a, kMapped, 12) == 0 && TakesLoopback(a + 12, false);
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool ReadTable(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

}  // namespace

uint32_t CurrentUserId() { return static_cast<uint32_t>(geteuid()); }

void ParseLoopbackListenerOwners(std::string_view table, bool ipv6, uint16_t port,
                                 std::vector<uint32_t>* owners) {
  const size_t address_bytes = ipv6 ? 16 : 4;
  size_t pos = 0;
  while (pos < table.size()) {
    size_t end = table.find('\n', pos);
    if (end == std::string_view::npos) end = table.size();
    std::vector<std::string_view> f = Fields(table.substr(pos, end - pos));
    pos = end + 1;
    if (f.size() < 8 || f[3] != kListenState) continue;
    size_t colon = f[1].find(':');
    if (colon == std::string_view::npos) continue;
    uint8_t address[16];
    uint64_t local_port = 0;
    uint32_t uid = 0;
    if (!ParseAddress(f[1].substr(0, colon), address_bytes, address) ||
        !ParseHex(f[1].substr(colon + 1), &local_port) || local_port != port ||
        !ParseDecimal(f[7], &uid)) {
      continue;
    }
    if (TakesLoopback(address, ipv6)) owners->push_back(uid);
  }
}

bool LoopbackListenerOwners(uint16_t port, std::vector<uint32_t>* owners) {
  std::string text;
  bool read = false;
  if (ReadTable("/proc/net/tcp", &text)) {
    ParseLoopbackListenerOwners(text, false, port, owners);
    read = true;
  }
  if (ReadTable("/proc/net/tcp6", &text)) {
    ParseLoopbackListenerOwners(text, true, port, owners);
    read = true;
  }
  return read;
}

bool LoopbackListenerBelongsTo(uint16_t port, uint32_t uid) {
  std::vector<uint32_t> owners;
  if (!LoopbackListenerOwners(port, &owners) || owners.empty()) return false;
  for (uint32_t owner : owners)
    if (owner != uid) return false;
  return true;
}

}  // namespace qor_platform
