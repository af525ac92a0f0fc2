// The wrapper classes of the XML DOM (base/xml/dom_*.h), declared ahead so
// that each member group can name the wrappers its members return.
// base/xml/msxml_wrappers.h includes every one of them.
#pragma once

#include "platform/com/msxml.h"

namespace qor_base {

class CXMLDOMNode;
class CXMLDOMDocument;
class CXMLDOMDocument2;
class CXMLDOMElement;
class CXMLDOMAttribute;
class CXMLDOMCharacterData;
class CXMLDOMText;
class CXMLDOMComment;
class CXMLDOMCDATASection;
class CXMLDOMProcessingInstruction;
class CXMLDOMDocumentType;
class CXMLDOMEntity;
class CXMLDOMNotation;
class CXMLDOMDocumentFragment;
class CXMLDOMEntityReference;
class CXMLDOMNodeList;
class CXMLDOMSelection;
class CXMLDOMNamedNodeMap;
class CXMLDOMParseError;
class CXMLDOMImplementation;
class CXMLDOMSchemaCollection;
class CXMLDOMSchemaCollection2;
class CXSLTemplate;
class CXSLProcessor;
class CXMLHTTPRequest;
class CServerXMLHTTPRequest;

}  // namespace qor_base
