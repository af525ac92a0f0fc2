// Downloads from the page description's URL map only: nothing is fetched
// from any network. A request is accepted at once and delivered at the next
// pump: NPP_NewStream, the data through NPP_WriteReady and NPP_Write, the
// local file through NPP_StreamAsFile (a copy in the run's downloads/
// folder), NPP_DestroyStream and NPP_URLNotify. A URL outside the map, or
// one whose file is missing, ends with NPRES_NETWORK_ERR, as an unreachable
// server would. Scripted failures refuse the request, end it with a reason,
// or end it without a file.
#include <algorithm>
#include <cstring>

#include "platform/file/file.h"
#include "platform/file/file_error.h"
#include "platform/file/file_ops.h"
#include "platform/file/read_whole_file.h"
#include "platform/text/code_page.h"
#include "platform/win/last_error.h"
#include "sim/browser/session_internal.h"
#include "sim/browser/utf8_internal.h"

namespace sim_browser {
namespace detail {

using namespace npapi;

namespace {

constexpr size_t kPendingLimit = 1000;
// 64 << 20 is 67,108,864 bytes, so a body that passes this limit also fits the 32-bit sizes and
// offsets used during delivery.
constexpr uint64_t kFileLimit = 64 << 20;
constexpr int32_t kWriteChunk = 64 << 10;
constexpr int kStallLimit = 1000;  // refusals of data in a row before the stream is given up

// Gives the value of one hexadecimal digit in either case, or -1 for another character: 'b' gives
// 1 + 10 = 11.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The file a URL leads to under the routes, with the name of its last
// segment; false with why when it leads to none.
bool Resolve(const std::vector<UrlRoute>& routes, const std::string& url, std::string* path,
             std::string* base, std::string* why) {
  // The longest matching prefix wins whatever the order of the routes. Between equal lengths the
  // first one stays, because the comparison is strict.
  const UrlRoute* route = nullptr;
  for (const UrlRoute& r : routes)
    if (url.compare(0, r.prefix.size(), r.prefix) == 0 &&
        (!route || r.prefix.size() > route->prefix.size()))
      route = &r;
  if (!route) {
    *why = "not in the URL map";
    return false;
  }
  // The query and fragment are cut off before decoding, so an escaped %3F or %23 remains part of
  // the file name.
  std::string rest = url.substr(route->prefix.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string decoded;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      decoded += rest[i];
      continue;
    }
    // Both digits must be present, and low is read only when high was valid. For %41 they are 4
    // and 1, giving 4 * 16 + 1 = 65, the letter A.
    int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1,
        low = high >= 0 ? HexDigit(rest[i + 2]) : -1;
    if (low < 0) {
      *why = "a malformed escape";
      return false;
    }
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // The split follows the decoding, so %2E%2E and %2F are judged as the dots and the slash they
  // spell. Empty segments drop out: a//b.xml becomes /a/b.xml.
  std::string joined;
  size_t start = 0;
  while (start <= decoded.size()) {
    size_t slash = decoded.find('/', start);
    std::string segment =
        decoded.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? decoded.size() + 1 : slash + 1;
    if (segment.empty()) continue;
    if (segment == "." || segment == ".." || segment.find('\\') != std::string::npos ||
        std::any_of(segment.begin(), segment.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      *why = "a path that would leave the mapped folder";
      return false;
    }
    joined += "/" + segment;
    *base = segment;
  }
  // The order matters: back() needs a non-empty string, and text in joined proves that decoded has
  // some.
  if (joined.empty() || decoded.back() == '/') {
    *why = "a folder, not a file";
    return false;
  }
  // Escapes can spell arbitrary bytes, so a URL that is valid UTF-8 may still decode to a path
  // that is not.
  if (!IsValidUtf8(joined)) {
    *why = "a path that is not UTF-8";
    return false;
  }
  *path = route->folder + joined;
  return true;
}

const char* MimeTypeOf(const std::string& name) {
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext == "xml") return "text/xml";
  if (ext == "json") return "application/json";
  if (ext == "html" || ext == "htm") return "text/html";
  if (ext == "txt") return "text/plain";
  return "application/octet-stream";
}

// A folder that exists already counts as success, since later downloads of a run meet the shared
// folder again. The last error is read directly after the failed call, before another call can
// replace it.
bool MakeFolder(const std::string& utf8) {
  return win::CreateDirectory(qor_platform::Utf8ToGbk(utf8)) ||
         win::GetLastError() == win::ERROR_ALREADY_EXISTS;
}

// CREATE_ALWAYS replaces an older file. An empty body skips the write but still leaves an empty
// file behind, and a short write counts as a failure.
bool WriteFile(const std::string& utf8, const std::string& bytes) {
  win::File f;
  if (!f.Open(qor_platform::Utf8ToGbk(utf8), win::GENERIC_WRITE, 0, win::CREATE_ALWAYS)) return false;
  win::DWORD done = 0;
  return bytes.empty() ||
         (f.Write(bytes.data(), static_cast<win::DWORD>(bytes.size()), &done) && done == bytes.size());
}

}  // namespace

// Only records the request and queues it; no plug-in function is called from here, so the plug-in
// is not re-entered while it is still asking. A request that gets past the argument checks is
// logged even when it is refused.
NPError Session::RequestUrl(NPP npp, const char* url, const char* target, void* notify) {
  EmbedState* e = EmbedOf(npp);
  if (!e) {
    Report("NPN_GetURLNotify: an instance handle the browser did not give");
    return NPERR_INVALID_INSTANCE_ERROR;
  }
  if (!url) return NPERR_INVALID_PARAM;
  std::string text(url);
  if (!IsValidUtf8(text)) {
    Report("NPN_GetURLNotify: a URL that is not UTF-8");
    return NPERR_INVALID_PARAM;
  }
  Json::Value log(Json::objectValue);
  log["serial"] = static_cast<int>(downloads_.size()) + 1;
  log["embed"] = e->embed->id;
  log["url"] = text;
  Download d;
  d.embed = e;
  d.url = text;
  d.notify = notify;
  // The serial is the log position plus one: with two entries present this request gets 3, and
  // DeliverOne later finds its entry at index 2.
  d.serial = static_cast<int>(downloads_.size()) + 1;
  // The first entry for this URL with uses left is charged and copied into the download, so the
  // outcome is fixed at request time.
  for (UrlFailure& f : failures_) {
    if (f.url != text || f.times == 0) continue;
    --f.times;
    d.fails = true;
    d.failure = f;
    break;
  }
  NPError answer = NPERR_NO_ERROR;
  if (target) {
    log["outcome"] = "refused: a target window (navigation) is not simulated";
    answer = NPERR_GENERIC_ERROR;
  } else if (d.fails && d.failure.kind == UrlFailure::Kind::kRefuse) {
    log["outcome"] = "refused, as the description says";
    answer = NPERR_GENERIC_ERROR;
  } else if (pending_.size() >= kPendingLimit) {
    log["outcome"] = "refused: " + std::to_string(kPendingLimit) + " requests are waiting";
    answer = NPERR_GENERIC_ERROR;
  } else {
    log["outcome"] = "waiting";
    pending_.push_back(d);
  }
  downloads_.push_back(std::move(log));
  return answer;
}

void Session::DeliverDownloads() {
  // Taking the whole queue first means that a request made from inside a plug-in callback lands in
  // the emptied pending_ and waits for the next pump, instead of changing the list being walked.
  // Requests of an embed that is no longer alive are dropped without a notification.
  std::vector<Download> now;
  now.swap(pending_);
  for (const Download& d : now)
    if (d.embed->alive) DeliverOne(d);
}

void Session::DeliverOne(const Download& d) {
  Json::Value& log = downloads_[d.serial - 1];
  NPP npp = &d.embed->npp;
  // Each path through the delivery ends with this call. notified_ grows even when the plug-in has
  // no urlnotify, so the count follows finished requests.
  auto notify = [&](NPReason reason) {
    log["reason"] = reason;
    ++notified_;
    if (plugin_.urlnotify) plugin_.urlnotify(npp, d.url.c_str(), reason, d.notify);
  };
  std::string path, base, why;
  std::string bytes;
  if (!Resolve(page_.routes, d.url, &path, &base, &why)) {
    log["outcome"] = "not served: " + why;
    return notify(NPRES_NETWORK_ERR);
  }
  if (!qor_platform::ReadWholeFile(qor_platform::Utf8ToGbk(path), &bytes, kFileLimit)) {
    log["outcome"] = win::GetLastError() == win::ERROR_FILE_TOO_LARGE ? "not served: larger than 64 MiB"
                                                                      : "not served: no file " + path;
    return notify(NPRES_NETWORK_ERR);
  }
  // The time stays 0 unless the file's write time lies above the offset, because the unsigned
  // subtraction would wrap otherwise. A time 20,000,000 units above it gives 2.
  win::FileInfo info;
  uint32_t modified = 0;
  if (win::GetFileAttributesEx(qor_platform::Utf8ToGbk(path), &info) &&
      info.write > 116444736000000000ULL)
    modified = static_cast<uint32_t>((info.write - 116444736000000000ULL) / 10000000ULL);
  const char* mime = MimeTypeOf(base);
  // The stream below keeps bare pointers to this text and to the URL, so both have to outlive the
  // last call that gets the stream.
  std::string headers = "HTTP/1.1 200 OK\nContent-Type: " + std::string(mime) +
                        "\nContent-Length: " + std::to_string(bytes.size()) + "\n";
  NPStream stream{nullptr,  nullptr,  d.url.c_str(),  static_cast<uint32_t>(bytes.size()),
                  modified, d.notify, headers.c_str()};
  uint16_t type = NP_NORMAL;
  NPError err = plugin_.newstream ? plugin_.newstream(npp, const_cast<char*>(mime), &stream, false, &type)
                                  : NPERR_GENERIC_ERROR;
  log["NPP_NewStream"] = err;
  // A stream that was refused was never opened, so it gets the notification but no
  // NPP_DestroyStream.
  if (err != NPERR_NO_ERROR) {
    log["outcome"] = "the plug-in refused the stream";
    return notify(NPRES_NETWORK_ERR);
  }
  log["stream_type"] = type;
  auto destroy = [&](NPReason reason) {
    if (plugin_.destroystream) plugin_.destroystream(npp, &stream, reason);
  };
  // The scripted reason strikes after the stream is open and before any data, and both closing
  // calls carry the same reason.
  if (d.fails && d.failure.kind == UrlFailure::Kind::kEndWithReason) {
    log["outcome"] = "ended with a reason, as the description says";
    destroy(d.failure.reason);
    return notify(d.failure.reason);
  }
  NPReason end = NPRES_DONE;
  if (type != NP_ASFILEONLY && plugin_.writeready && plugin_.write) {
    int32_t offset = 0, size = static_cast<int32_t>(bytes.size());
    // Offers the smallest of what the plug-in is ready for, what is left and one chunk: 150,000
    // bytes go as 65,536, 65,536 and 18,928 if all is taken. A partial write advances by what was
    // taken and the rest is offered again. Refusals count only in a row, and the 1001st ends the
    // stream; an empty body skips the loop.
    for (int stalls = 0; offset < size && end == NPRES_DONE;) {
      int32_t ready = plugin_.writeready(npp, &stream);
      int32_t n = std::min({ready, size - offset, kWriteChunk});
      int32_t taken = n > 0 ? plugin_.write(npp, &stream, offset, n, bytes.data() + offset) : 0;
      if (taken < 0) {
        end = NPRES_NETWORK_ERR;
      } else if (taken == 0) {
        if (++stalls > kStallLimit) end = NPRES_NETWORK_ERR;
      } else {
        stalls = 0;
        // The cap keeps offset within the body when the plug-in claims more than it was offered.
        offset += std::min(taken, n);
      }
    }
  }
  if (end == NPRES_DONE && (type == NP_ASFILE || type == NP_ASFILEONLY) && plugin_.asfile) {
    if (d.fails && d.failure.kind == UrlFailure::Kind::kNoFile) {
      log["outcome"] = "delivered without a file, as the description says";
      plugin_.asfile(npp, &stream, nullptr);
    } else {
      // The serial gives each download its own folder, so two files of the same name do not
      // overwrite each other: the third request for a.xml is copied to downloads/3/a.xml.
      std::string folder = out_dir_ + "/downloads", copy = folder + "/" + std::to_string(d.serial);
      std::string file = copy + "/" + base;
      if (MakeFolder(folder) && MakeFolder(copy) && WriteFile(file, bytes)) {
        log["outcome"] = "delivered";
        log["file"] = file;
        plugin_.asfile(npp, &stream, qor_platform::Utf8ToGbk(file).c_str());
      } else {
        log["outcome"] = "delivered without a file: the copy could not be written";
        plugin_.asfile(npp, &stream, nullptr);
      }
    }
  } else {
    log["outcome"] = end == NPRES_DONE ? "delivered" : "the plug-in stopped taking the data";
  }
  // The stream is closed before the notification, and both report the same reason.
  destroy(end);
  notify(end);
}

}  // namespace detail
}  // namespace sim_browser
