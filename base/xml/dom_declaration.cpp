/*
 * Reads the parts of processing instructions, document types, entities and notations, and writes
 * the data of a processing instruction. Each getter starts from an empty out value, lets the held
 * interface fill it, and stops at Check when the call failed. Names and data are converted by
 * TakeText, whereas identifiers are handed back as raw VARIANTs.
 */
#include "base/xml/dom_declaration.h"

#include "base/xml/com_call_internal.h"
#include "base/xml/msxml_wrappers.h"

namespace qor_base {

using namespace xml_call;  // NOLINT: the call helpers are this file's vocabulary

CXMLDOMProcessingInstruction::~CXMLDOMProcessingInstruction() = default;

mfc::CString CXMLDOMProcessingInstruction::GetTarget() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_target(&out));
  return TakeText(out);
}

mfc::CString CXMLDOMProcessingInstruction::GetData() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_data(&out));
  return TakeText(out);
}

void CXMLDOMProcessingInstruction::SetData(const char* data) {
  TextArg d(data);
  Check(Held(*this)->put_data(d.get()));
}

CXMLDOMDocumentType::~CXMLDOMDocumentType() = default;

mfc::CString CXMLDOMDocumentType::GetName() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_name(&out));
  return TakeText(out);
}

// Check lets S_FALSE through, so a result that holds no map is returned and not raised.
CXMLDOMNamedNodeMap CXMLDOMDocumentType::GetEntities() {
  CXMLDOMNamedNodeMap out;
  Check(Held(*this)->get_entities(&out));
  return out;
}

CXMLDOMNamedNodeMap CXMLDOMDocumentType::GetNotations() {
  CXMLDOMNamedNodeMap out;
  Check(Held(*this)->get_notations(&out));
  return out;
}

CXMLDOMEntity::~CXMLDOMEntity() = default;

// The plain VARIANT does not free itself, so the caller must pass it to VariantClear to release a
// string it holds.
com::VARIANT CXMLDOMEntity::GetPublicId() {
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_publicId(&out));
  return out;
}

com::VARIANT CXMLDOMEntity::GetSystemId() {
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_systemId(&out));
  return out;
}

mfc::CString CXMLDOMEntity::GetNotationName() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_notationName(&out));
  return TakeText(out);
}

CXMLDOMNotation::~CXMLDOMNotation() = default;

// As with an entity's identifiers, clearing the VARIANT falls to the caller.
com::VARIANT CXMLDOMNotation::GetPublicId() {
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_publicId(&out));
  return out;
}

com::VARIANT CXMLDOMNotation::GetSystemId() {
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_systemId(&out));
  return out;
}

}  // namespace qor_base
