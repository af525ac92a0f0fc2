/*
 * Routes what libxml2 and libxslt report or try to load through two per-thread stacks of scope
 * objects. EnsureLibxml installs the process-wide loader, the libxslt error channel and the
 * transform restrictions once, and both scope constructors call it first. During a parse, errors
 * go to the innermost ErrorCapture and load requests to LoadResource, which asks the innermost
 * ResourceScope and records a refusal as one more captured error. Each scope restores its
 * predecessor on destruction, so scopes must end in reverse order on the thread that made them.
 */
#include "platform/com/xml/libxml_guard_internal.h"

#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxslt/security.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/file/read_whole_file.h"
#include "platform/text/code_page.h"

namespace qor_platform {
namespace xml {

namespace {

// Tops of the two scope stacks. Because they are thread-local, a capture or permission set up on
// one thread has no effect on parsing done by another.
thread_local ErrorCapture* t_capture = nullptr;
thread_local ResourceScope* t_scope = nullptr;

// 268,435,456 bytes, so the size of a file read under this limit fits the int that InputFromBytes
// casts it to.
constexpr uint64_t kResourceLimit = 256ull << 20;

void OnStructuredError(void* context, xmlErrorPtr error) {
  auto* capture = static_cast<ErrorCapture*>(context);
  if (!capture || !error) return;
  CapturedError e;
  e.domain = error->domain;
  e.code = error->code;
  e.level = error->level;
  e.line = error->line;
  e.column = error->int2;
  if (error->message) {
    e.message = error->message;
    while (!e.message.empty() && (e.message.back() == '\n' || e.message.back() == '\r'))
      e.message.pop_back();
  }
  capture->Add(std::move(e));
}

std::string Format(const char* format, va_list args) {
  char buf[1024];
  // vsnprintf returns the length the whole text needs, not what it wrote: for a 1500-character
  // message n is 1500 but buf holds 1023, so the copy is cut there.
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  if (n < 0) return {};
  return std::string(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

// libxml2's and libxslt's plain error channels: printf pieces.
void OnGenericError(void* context, const char* format, ...) {
  auto* capture = static_cast<ErrorCapture*>(context);
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  if (capture) capture->AddText(text);
}

// libxslt's handler is one global for the process, so it cannot carry a capture as its context;
// the thread's current capture is looked up instead, and without one the text is dropped.
void OnXsltError(void*, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  if (t_capture) t_capture->AddText(text);
}

xmlParserInputPtr InputFromBytes(const std::string& bytes, const char* url, xmlParserCtxtPtr ctxt) {
  xmlParserInputBufferPtr buffer =
      xmlParserInputBufferCreateMem(bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
  if (!buffer) return nullptr;
  xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
  if (!input) {
    xmlFreeParserInputBuffer(buffer);
    return nullptr;
  }
  // libxml2 frees the file name together with the input, so it must be a copy from libxml2's own
  // allocator.
  input->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
  return input;
}

// The process's one loader: what the thread's scope allows, else nothing.
xmlParserInputPtr LoadResource(const char* url, const char*, xmlParserCtxtPtr ctxt) {
  if (!url) return nullptr;
  ResourceScope* scope = t_scope;
  if (scope) {
    if (const std::string* bytes = scope->Served(url)) return InputFromBytes(*bytes, url, ctxt);
    if (scope->policy() == ResourceScope::kLocalFiles) {
      std::string path = LocalPathOfUrl(url);
      std::string bytes;
      if (!path.empty() && ReadWholeNativeFile(path, &bytes, kResourceLimit))
        return InputFromBytes(bytes, url, ctxt);
    }
  }
  if (t_capture) {
    CapturedError e;
    e.domain = XML_FROM_IO;
    e.code = XML_IO_LOAD_ERROR;
    e.level = XML_ERR_ERROR;
    e.message = std::string("refused to load \"") + url + "\"";
    t_capture->Add(std::move(e));
  }
  return nullptr;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

xsltSecurityPrefsPtr g_xslt_prefs = nullptr;  // set once, kept for the process's life

void EnsureLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(LoadResource);
    xsltSetGenericErrorFunc(nullptr, OnXsltError);
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    xsltSetDefaultSecurityPrefs(prefs);
    g_xslt_prefs = prefs;
  });
}

xsltSecurityPrefsPtr SafeXsltPrefs() {
  EnsureLibxml();
  return g_xslt_prefs;
}

ErrorCapture::ErrorCapture() {
  EnsureLibxml();
  outer_ = t_capture;
  old_structured_context_ = xmlStructuredErrorContext;
  old_structured_ = xmlStructuredError;
  old_generic_context_ = xmlGenericErrorContext;
  old_generic_ = xmlGenericError;
  t_capture = this;
  xmlSetStructuredErrorFunc(this, OnStructuredError);
  xmlSetGenericErrorFunc(this, OnGenericError);
}

ErrorCapture::~ErrorCapture() {
  t_capture = outer_;
  xmlSetStructuredErrorFunc(old_structured_context_, old_structured_);
  xmlSetGenericErrorFunc(old_generic_context_, old_generic_);
}

const CapturedError* ErrorCapture::First(int level) const {
  // Levels rise from warning (1) through error (2) to fatal (3), so the default skips warnings.
  // The pointer goes into errors_ and holds only until the next Add.
  for (const CapturedError& e : errors_)
    if (e.level >= level) return &e;
  return nullptr;
}

std::string ErrorCapture::Messages() const {
  std::string out;
  for (const CapturedError& e : errors_) {
    if (!out.empty()) out += '\n';
    out += e.message;
  }
  if (!pending_text_.empty()) {
    if (!out.empty()) out += '\n';
    out += pending_text_;
  }
  return out;
}

void ErrorCapture::Add(CapturedError error) {
  if (errors_.size() < 64) errors_.push_back(std::move(error));
}

void ErrorCapture::AddText(const std::string& text) {
  // Pieces "cannot find " and "x\nnext" yield one error, "cannot find x", and leave "next"
  // pending. Blank lines make no error.
  pending_text_ += text;
  size_t end;
  while ((end = pending_text_.find('\n')) != std::string::npos) {
    CapturedError e;
    e.level = XML_ERR_ERROR;
    e.message = pending_text_.substr(0, end);
    pending_text_.erase(0, end + 1);
    if (!e.message.empty()) Add(std::move(e));
  }
}

ResourceScope::ResourceScope(Policy policy) : outer_(t_scope), policy_(policy) {
  EnsureLibxml();
  t_scope = this;
}

ResourceScope::~ResourceScope() { t_scope = outer_; }

const std::string* ResourceScope::Served(const std::string& uri) const {
  auto it = served_.find(uri);
  if (it != served_.end()) return &it->second;
  // Outer scopes lend their served bytes but not their policy: LoadResource reads only the
  // innermost one, so kNothing inside kLocalFiles still blocks files.
  return outer_ ? outer_->Served(uri) : nullptr;
}

std::string LocalPathOfUrl(const std::string& url) {
  static const char kFile[] = "file://";
  if (url.compare(0, sizeof kFile - 1, kFile) == 0) {
    std::string rest = url.substr(sizeof kFile - 1);
    // Drops the nine letters of the host and keeps the slash: "localhost/a" becomes "/a". Another
    // host leaves rest without a leading slash and is refused below.
    if (rest.compare(0, 10, "localhost/") == 0) rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') return {};
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 &&
          HexValue(rest[i + 2]) >= 0) {
        path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
        i += 2;
      } else {
        path += rest[i];
      }
    }
    return path;
  }
  // Any other scheme ("http:", "ftp:", ...) is not local.
  for (size_t i = 0; i < url.size(); ++i) {
    char c = url[i];
    // A colon ends a scheme only after at least one scheme character: "http:" gives an empty path,
    // while in "a/b:c" the slash stops the scan first and the text is returned as a path.
    if (c == ':') return i == 0 ? url : std::string();
    bool scheme_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!scheme_char) break;
  }
  return url;
}

std::string LocalPathOf(std::u16string_view location) {
  std::string utf8 = Utf16ToUtf8(location);
  for (char& c : utf8)
    if (c == '\\') c = '/';
  // Checked before LocalPathOfUrl, which would take the "C" of "C:/a.xml" for a scheme and return
  // nothing.
  bool drive = utf8.size() >= 2 && utf8[1] == ':' &&
               ((utf8[0] >= 'A' && utf8[0] <= 'Z') || (utf8[0] >= 'a' && utf8[0] <= 'z'));
  return drive ? utf8 : LocalPathOfUrl(utf8);
}

}  // namespace xml
}  // namespace qor_platform
