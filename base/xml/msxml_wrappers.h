// Every wrapper class of the XML DOM and its class factories: include this
// to use them (each single header declares only its own classes).
#pragma once

#include "base/xml/class_factories.h"
#include "base/xml/dom_character_data.h"
#include "base/xml/dom_declaration.h"
#include "base/xml/dom_document.h"
#include "base/xml/dom_element.h"
#include "base/xml/dom_node.h"
#include "base/xml/dom_node_list.h"
#include "base/xml/dom_parse_error.h"
#include "base/xml/http_request.h"
#include "base/xml/schema_collection.h"
#include "base/xml/xsl_template.h"
