/*
 * Reads and edits the text of character nodes by forwarding each request to the held COM
 * interface. Text goes in through a TextArg, which lives until the call is over, and comes out as
 * a BSTR that TakeText converts and frees. Held and Check turn an empty wrapper or a failed call
 * into an exception, so no result is read after a failure.
 */
#include "base/xml/dom_character_data.h"

#include "base/xml/com_call_internal.h"
#include "base/xml/msxml_wrappers.h"

namespace qor_base {

using namespace xml_call;  // NOLINT: the call helpers are this file's vocabulary

template <class I>
mfc::CString XmlCharacterDataMembers<I>::GetData() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_data(&out));
  return TakeText(out);
}

template <class I>
void XmlCharacterDataMembers<I>::SetData(const char* data) {
  TextArg d(data);
  Check(Held(*this)->put_data(d.get()));
}

template <class I>
int32_t XmlCharacterDataMembers<I>::GetLength() {
  com::LONG out = 0;
  Check(Held(*this)->get_length(&out));
  return out;
}

template <class I>
mfc::CString XmlCharacterDataMembers<I>::SubstringData(int32_t offset, int32_t count) {
  com::BSTR out = nullptr;
  Check(Held(*this)->substringData(offset, count, &out));
  return TakeText(out);
}

template <class I>
void XmlCharacterDataMembers<I>::AppendData(const char* data) {
  TextArg d(data);
  Check(Held(*this)->appendData(d.get()));
}

// Offset 0 puts the text in front, and an offset equal to GetLength() appends it.
template <class I>
void XmlCharacterDataMembers<I>::InsertData(int32_t offset, const char* data) {
  TextArg d(data);
  Check(Held(*this)->insertData(offset, d.get()));
}

template <class I>
void XmlCharacterDataMembers<I>::DeleteData(int32_t offset, int32_t count) {
  Check(Held(*this)->deleteData(offset, count));
}

// On "abcdef", ReplaceData(1, 2, "X") leaves "aXdef". Null data counts as empty text, so the range
// is just deleted.
template <class I>
void XmlCharacterDataMembers<I>::ReplaceData(int32_t offset, int32_t count, const char* data) {
  TextArg d(data);
  Check(Held(*this)->replaceData(offset, count, d.get()));
}

// These must follow the member bodies, and a further interface needs its own line here.
template class XmlCharacterDataMembers<com::IXMLDOMCharacterData>;
template class XmlCharacterDataMembers<com::IXMLDOMText>;
template class XmlCharacterDataMembers<com::IXMLDOMComment>;
template class XmlCharacterDataMembers<com::IXMLDOMCDATASection>;

CXMLDOMCharacterData::~CXMLDOMCharacterData() = default;
CXMLDOMText::~CXMLDOMText() = default;
CXMLDOMComment::~CXMLDOMComment() = default;
CXMLDOMCDATASection::~CXMLDOMCDATASection() = default;

// On "abcde", SplitText(2) leaves "ab" in this node and returns a new one holding "cde".
CXMLDOMText CXMLDOMText::SplitText(int32_t offset) {
  CXMLDOMText out;
  Check(Held(*this)->splitText(offset, &out));
  return out;
}

CXMLDOMText CXMLDOMCDATASection::SplitText(int32_t offset) {
  CXMLDOMText out;
  Check(Held(*this)->splitText(offset, &out));
  return out;
}

}  // namespace qor_base
