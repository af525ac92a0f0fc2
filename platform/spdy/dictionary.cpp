/*
 * Supplies the preset text that zlib is primed with before it packs or unpacks header blocks,
 * chosen by protocol version. The version 2 text is a constant array used in place, while the
 * version 3 bytes are assembled once from a word list and a plain tail, then kept. Both ends must
 * hold identical bytes: zlib identifies a preset dictionary by its Adler-32 checksum, so a
 * changed, added or reordered byte makes the peer's data fail to inflate.
 */
#include "platform/spdy/dictionary_internal.h"

#include <string>

#include "platform/bytes/big_endian.h"
#include "platform/spdy/frame.h"

namespace spdy {
namespace {

// Version 2: one run of text, NUL-terminated; the NUL is part of it.
constexpr char kDictionary2[] =
    "optionsgetheadpostputdeletetraceacceptaccept-charsetaccept-encodingaccept-"
    "languageauthorizationexpectfromhostif-modified-sinceif-matchif-none-matchi"
    "f-rangeif-unmodifiedsincemax-forwardsproxy-authorizationrangerefererteuser"
    "-agent10010120020120220320420520630030130230330430530630740040140240340440"
    "5406407408409410411412413414415416417500501502503504505accept-rangesageeta"
    "glocationproxy-authenticatepublicretry-afterservervarywarningwww-authentic"
    "ateallowcontent-basecontent-encodingcache-controlconnectiondatetrailertran"
    "sfer-encodingupgradeviawarningcontent-languagecontent-lengthcontent-locati"
    "oncontent-md5content-rangecontent-typeetagexpireslast-modifiedset-cookieMo"
    "ndayTuesdayWednesdayThursdayFridaySaturdaySundayJanFebMarAprMayJunJulAugSe"
    "pOctNovDecchunkedtext/htmlimage/pngimage/jpgimage/gifapplication/xmlapplic"
    "ation/xhtmltext/plainpublicmax-agecharset=iso-8859-1utf-8gzipdeflateHTTP/1"
    ".1statusversionurl";

// Version 3: header names and common values, each behind its 32-bit length...
// clang-format off
constexpr const char* kWords3[] = {
    "options", "head", "post", "put", "delete", "trace", "accept", "accept-charset",
    "accept-encoding", "accept-language", "accept-ranges", "age", "allow", "authorization",
    "cache-control", "connection", "content-base", "content-encoding", "content-language",
    "content-length", "content-location", "content-md5", "content-range", "content-type", "date",
    "etag", "expect", "expires", "from", "host", "if-match", "if-modified-since", "if-none-match",
    "if-range", "if-unmodified-since", "last-modified", "location", "max-forwards", "pragma",
    "proxy-authenticate", "proxy-authorization", "range", "referer", "retry-after", "server", "te",
    "trailer", "transfer-encoding", "upgrade", "user-agent", "vary", "via", "warning",
    "www-authenticate", "method", "get", "status", "200 OK", "version", "HTTP/1.1", "url", "public",
    "set-cookie", "keep-alive", "origin"};
// clang-format on

// ...then a run of plain text.
constexpr char kTail3[] =
    "100101201202205206300302303304305306307402405406407408409410411412413414415416417502504505"
    "203 Non-Authoritative Information204 No Content301 Moved Permanently400 Bad Request401 "
    "Unauthorized403 Forbidden404 Not Found500 Internal Server Error501 Not Implemented503 "
    "Service UnavailableJan Feb Mar Apr May Jun Jul Aug Sept Oct Nov Dec 00:00:00 Mon, Tue, Wed, "
    "Thu, Fri, Sat, Sun, GMTchunked,text/html,image/png,image/jpg,image/gif,application/xml,"
    "application/xhtml+xml,text/plain,text/javascript,publicprivatemax-age=gzip,deflate,sdch"
    "charset=utf-8charset=iso-8859-1,utf-,*,enq=0.";

// Lays out each word as a four-byte length followed by its letters, in list order, then adds the
// tail with no length before it.
std::string BuildDictionary3() {
  std::string out;
  for (const char* word : kWords3) {
    const std::string_view w(word);
    char length[4];
    // The length counts the letters without a terminator: "options" gives 00 00 00 07 and then
    // seven letters, 11 bytes in all.
    qor_platform::StoreBE32(length, static_cast<uint32_t>(w.size()));
    // The explicit count is needed because the length bytes contain zeros, at which a C-string
    // append would stop.
    out.append(length, sizeof length);
    out.append(w);
  }
  // Minus one drops the literal's NUL, which is not part of this dictionary, unlike that of
  // version 2.
  out.append(kTail3, sizeof kTail3 - 1);
  return out;
}

}  // namespace

std::string_view Dictionary(uint16_t version) {
  // The full sizeof keeps the closing NUL; building the view from the bare pointer would lose it.
  if (version == kVersion2) return std::string_view(kDictionary2, sizeof kDictionary2);
  if (version == kVersion3) {
    // Built on the first request for version 3; C++ makes this initialisation happen once even
    // when threads race. The string is never deleted, so views handed out earlier stay valid even
    // while static objects are being destroyed at exit.
    static const std::string* const dictionary = new std::string(BuildDictionary3());
    return *dictionary;
  }
  return {};
}

}  // namespace spdy
