// Schema collections (XMLSchemaCache) over libxml2's XSD validation, and the
// read-only list of the namespaces a document uses.
//
// A collection holds one schema per namespace URI, each added from a local
// file or from a DOM document; together they are compiled into one schema
// that imports each of them, so a document that mixes namespaces validates
// against all. Schema files may include and import further local files;
// nothing else is read.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "platform/com/msxml.h"
#include "platform/com/xml/parse_error_internal.h"

namespace qor_platform {
namespace xml {

// A new XMLSchemaCache, asked for `iid`.
com::HRESULT NewSchemaCache(com::REFIID iid, void** out);

// Validates doc against the collection (ours, else E_INVALIDARG): S_OK when
// valid, S_FALSE with *error describing the first fault when not.
com::HRESULT ValidateWithSchemas(com::IUnknown* collection, xmlDocPtr doc, ParseErrorRecord* error);

// The namespaces a document uses, as a collection that cannot change.
com::IXMLDOMSchemaCollection* NewNamespaceList(std::vector<std::u16string> uris);

}  // namespace xml
}  // namespace qor_platform
