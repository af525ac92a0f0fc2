/*
 * Wraps a parse-error record in a COM object whose getters hand out its fields.
 */
#include "platform/com/xml/parse_error_internal.h"

#include "platform/com/xml/com_object_internal.h"
#include "platform/com/xml/text_internal.h"

namespace qor_platform {
namespace xml {

namespace {

class ParseError final : public ComObject<com::IXMLDOMParseError> {
 public:
  explicit ParseError(const ParseErrorRecord& record) : record_(record) {}

  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    // One pointer answers for all three ids, so asking for IUnknown gives the same address each
    // time, as COM's identity rule demands.
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == com::IID_IXMLDOMParseError) {
      *out = static_cast<com::IXMLDOMParseError*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }

  // The getters succeed whether or not the record describes a fault; a caller tells the two apart
  // by the code, which is 0 when there is none.
  com::HRESULT get_errorCode(com::LONG* code) override { return Long(record_.code, code); }
  com::HRESULT get_url(com::BSTR* url) override { return ReturnText(record_.url, url); }
  com::HRESULT get_reason(com::BSTR* reason) override { return ReturnText(record_.reason, reason); }
  com::HRESULT get_srcText(com::BSTR* text) override { return ReturnText(record_.src_text, text); }
  com::HRESULT get_line(com::LONG* line) override { return Long(record_.line, line); }
  com::HRESULT get_linepos(com::LONG* position) override { return Long(record_.linepos, position); }
  com::HRESULT get_filepos(com::LONG* position) override { return Long(record_.filepos, position); }

 private:
  static com::HRESULT Long(com::LONG value, com::LONG* out) {
    if (!out) return com::E_INVALIDARG;
    *out = value;
    return com::S_OK;
  }

  // A copy, and const, so a later load that fills its own record again cannot change an error
  // object a caller still holds.
  const ParseErrorRecord record_;
};

}  // namespace

com::IXMLDOMParseError* NewParseError(const ParseErrorRecord& record) { return new ParseError(record); }

}  // namespace xml
}  // namespace qor_platform
