// How this layer calls libxml2 and libxslt: once-per-process set-up, the
// parser options, the errors of a call, and what the parsers may read.
//
// Parsing reaches nothing outside: the options never load a DTD, substitute
// an entity or use the network, and the one external-entity loader of the
// process reads only what the calling thread's ResourceScope allows (by
// default nothing at all). Style sheets run with libxslt's security
// preferences forbidding file writes, folder creation and the network.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>

#include <map>
#include <string>
#include <vector>

namespace qor_platform {
namespace xml {

// No network, no DTD loading, no entity substitution, errors not printed.
constexpr int kSafeParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Sets libxml2 and libxslt up for this layer; cheap after the first call.
void EnsureLibxml();
// The security preferences of every transform: reading local files only.
xsltSecurityPrefsPtr SafeXsltPrefs();

struct CapturedError {
  int domain = 0;
  int code = 0;
  int level = 0;  // xmlErrorLevel
  int line = 0;
  int column = 0;
  std::string message;  // UTF-8, without the final line break
};

// Collects the errors that libxml2 and libxslt report on this thread while
// it lives (scopes nest; the innermost collects). Nothing reaches stderr.
class ErrorCapture {
 public:
  ErrorCapture();
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  const std::vector<CapturedError>& errors() const { return errors_; }
  // The first error of at least `level`, or null.
  const CapturedError* First(int level = XML_ERR_ERROR) const;
  // Every message, one per line.
  std::string Messages() const;

  // For the callbacks.
  void Add(CapturedError error);
  void AddText(const std::string& text);

 private:
  ErrorCapture* outer_;
  void* old_structured_context_;
  xmlStructuredErrorFunc old_structured_;
  void* old_generic_context_;
  xmlGenericErrorFunc old_generic_;
  std::vector<CapturedError> errors_;
  std::string pending_text_;  // libxslt writes its messages in pieces
};

// What the external-entity loader may read on this thread while it lives.
class ResourceScope {
 public:
  enum Policy { kNothing, kLocalFiles };
  explicit ResourceScope(Policy policy);
  ~ResourceScope();
  ResourceScope(const ResourceScope&) = delete;
  ResourceScope& operator=(const ResourceScope&) = delete;

  // Serves `bytes` for the URI `uri`, under either policy.
  void Serve(const std::string& uri, std::string bytes) { served_[uri] = std::move(bytes); }

  // For the loader.
  Policy policy() const { return policy_; }
  const std::string* Served(const std::string& uri) const;

 private:
  ResourceScope* outer_;
  Policy policy_;
  std::map<std::string, std::string> served_;
};

// The Linux path of a local URL ("file:///a/b", "/a/b", "a/b"), or empty for
// any other scheme.
std::string LocalPathOfUrl(const std::string& url);
// The same for a place the DOM's callers name (UTF-16): "\" separates
// folders too, and "C:" is a drive, not a scheme.
std::string LocalPathOf(std::u16string_view location);

}  // namespace xml
}  // namespace qor_platform
