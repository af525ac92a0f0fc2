// SPDY/2 and SPDY/3 frames as the session hands them to its callbacks and
// takes them from its callers: frame types, flags, status codes, settings, and
// the decoded control frame. All fields are host-order numbers; the wire
// coding is the session's business.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spdy {

// The two protocol versions.
constexpr uint16_t kVersion2 = 2;
constexpr uint16_t kVersion3 = 3;

// Control frame types (the 16-bit type field). DATA frames have no type.
enum FrameType : uint16_t {
  kSynStream = 1,
  kSynReply = 2,
  kRstStream = 3,
  kSettings = 4,
  kNoop = 5,  // version 2 only
  kPing = 6,
  kGoaway = 7,
  kHeaders = 8,
  kWindowUpdate = 9,  // version 3 only
};

// Frame flags.
constexpr uint8_t kFlagNone = 0;
constexpr uint8_t kFlagFin = 0x01;             // SYN_STREAM, SYN_REPLY, HEADERS, DATA
constexpr uint8_t kFlagUnidirectional = 0x02;  // SYN_STREAM
constexpr uint8_t kFlagSettingsClear = 0x01;   // SETTINGS: clear persisted settings

// Flags of one SETTINGS entry.
constexpr uint8_t kSettingsFlagPersistValue = 0x01;
constexpr uint8_t kSettingsFlagPersisted = 0x02;

// SETTINGS ids.
enum SettingsId : uint32_t {
  kSettingsUploadBandwidth = 1,
  kSettingsDownloadBandwidth = 2,
  kSettingsRoundTripTime = 3,
  kSettingsMaxConcurrentStreams = 4,
  kSettingsCurrentCwnd = 5,
  kSettingsDownloadRetransRate = 6,
  kSettingsInitialWindowSize = 7,
  kSettingsClientCertificateVectorSize = 8,  // version 3
};

// RST_STREAM status codes; version 2 knows 1 to 7.
enum StatusCode : uint32_t {
  kProtocolError = 1,
  kInvalidStream = 2,
  kRefusedStream = 3,
  kUnsupportedVersion = 4,
  kCancel = 5,
  kInternalError = 6,
  kFlowControlError = 7,
  kStreamInUse = 8,
  kStreamAlreadyClosed = 9,
  kInvalidCredentials = 10,
  kFrameTooLarge = 11,
};

// GOAWAY status codes (version 3; version 2's GOAWAY carries none).
enum GoawayStatus : uint32_t {
  kGoawayOk = 0,
  kGoawayProtocolError = 1,
  kGoawayInternalError = 2,
};

// Stream ids are 31 bits; ids above this one cannot be opened.
constexpr int32_t kMaxStreamId = 0x7FFFFFFF;
// The window of a version 3 stream before SETTINGS change it.
constexpr int32_t kInitialWindowSize = 65536;
// Priorities: 0 (highest) to 3 in version 2, to 7 in version 3.
constexpr uint8_t LowestPriority(uint16_t version) { return version == kVersion2 ? 3 : 7; }

// One header; names are lower case on the wire. A list may hold a name more
// than once: on the wire such values travel joined by NUL bytes, and a
// received NUL-joined value comes back as one pair per value, in order.
struct NameValue {
  std::string name;
  std::string value;
  bool operator==(const NameValue& o) const { return name == o.name && value == o.value; }
};
using Headers = std::vector<NameValue>;

struct SettingsEntry {
  uint32_t id = 0;  // 24 bits
  uint8_t flags = 0;
  uint32_t value = 0;
  bool operator==(const SettingsEntry& o) const {
    return id == o.id && flags == o.flags && value == o.value;
  }
};

// A decoded control frame. `type` says which fields mean something:
//   SYN_STREAM     stream_id, assoc_stream_id, priority, slot (v3), headers
//   SYN_REPLY      stream_id, headers
//   HEADERS        stream_id, headers
//   RST_STREAM     stream_id, status_code
//   SETTINGS       settings (flags: kFlagSettingsClear)
//   NOOP           nothing
//   PING           ping_id
//   GOAWAY         last_good_stream_id, status_code (v3; 0 in v2)
//   WINDOW_UPDATE  stream_id, delta_window_size
struct ControlFrame {
  uint16_t version = 0;
  uint16_t type = 0;
  uint8_t flags = 0;
  int32_t stream_id = 0;
  int32_t assoc_stream_id = 0;
  uint8_t priority = 0;
  uint8_t slot = 0;
  uint32_t status_code = 0;
  int32_t last_good_stream_id = 0;
  uint32_t ping_id = 0;
  int32_t delta_window_size = 0;
  std::vector<SettingsEntry> settings;
  Headers headers;
};

}  // namespace spdy
