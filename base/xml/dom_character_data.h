// The character-data wrappers: CXMLDOMCharacterData, CXMLDOMText,
// CXMLDOMComment and CXMLDOMCDATASection. Offsets and counts are UTF-16
// units of the node's data, as the DOM counts them.
#pragma once

#include <cstdint>

#include "base/xml/dom_node.h"

namespace qor_base {

// Text members shared by the four character-data wrappers. The interface is the parameter, so each
// call goes through the held pointer's own type. The bodies are in dom_character_data.cpp, so the
// members link only for the interfaces instantiated there.
template <class I>
class XmlCharacterDataMembers : public XmlNodeMembers<I> {
 public:
  using XmlNodeMembers<I>::XmlNodeMembers;
  using XmlNodeMembers<I>::operator=;

  mfc::CString GetData();
  void SetData(const char* data);
  // This is not the byte length of the GBK text from GetData: a two-byte character followed by "a"
  // is 3 bytes there but has length 2.
  int32_t GetLength();
  // In that two-unit text, SubstringData(1, 1) returns "a", though "a" is at byte 2 of the GBK
  // form.
  mfc::CString SubstringData(int32_t offset, int32_t count);
  void AppendData(const char* data);
  void InsertData(int32_t offset, const char* data);
  void DeleteData(int32_t offset, int32_t count);
  void ReplaceData(int32_t offset, int32_t count, const char* data);
};

// Tells including files to link to the instantiations in the .cpp file instead of making their
// own.
extern template class QOR_BASE_API XmlCharacterDataMembers<com::IXMLDOMCharacterData>;
extern template class QOR_BASE_API XmlCharacterDataMembers<com::IXMLDOMText>;
extern template class QOR_BASE_API XmlCharacterDataMembers<com::IXMLDOMComment>;
extern template class QOR_BASE_API XmlCharacterDataMembers<com::IXMLDOMCDATASection>;

class QOR_BASE_API CXMLDOMCharacterData : public XmlCharacterDataMembers<com::IXMLDOMCharacterData> {
 public:
  using XmlCharacterDataMembers::XmlCharacterDataMembers;
  using XmlCharacterDataMembers::operator=;
  CXMLDOMCharacterData() = default;
  ~CXMLDOMCharacterData() override;
};

class QOR_BASE_API CXMLDOMText : public XmlCharacterDataMembers<com::IXMLDOMText> {
 public:
  using XmlCharacterDataMembers::XmlCharacterDataMembers;
  using XmlCharacterDataMembers::operator=;
  CXMLDOMText() = default;
  ~CXMLDOMText() override;

  CXMLDOMText SplitText(int32_t offset);
};

class QOR_BASE_API CXMLDOMComment : public XmlCharacterDataMembers<com::IXMLDOMComment> {
 public:
  using XmlCharacterDataMembers::XmlCharacterDataMembers;
  using XmlCharacterDataMembers::operator=;
  CXMLDOMComment() = default;
  ~CXMLDOMComment() override;
};

class QOR_BASE_API CXMLDOMCDATASection : public XmlCharacterDataMembers<com::IXMLDOMCDATASection> {
 public:
  using XmlCharacterDataMembers::XmlCharacterDataMembers;
  using XmlCharacterDataMembers::operator=;
  CXMLDOMCDATASection() = default;
  ~CXMLDOMCDATASection() override;

  // The result is a text wrapper, as the interface's splitText has a text node as its out
  // parameter.
  CXMLDOMText SplitText(int32_t offset);
};

}  // namespace qor_base
