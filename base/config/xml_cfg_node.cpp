/*
 * Exposes one TinyXML element as a configuration node: typed values live in its attributes, and
 * the node's own value in its leading text child. Setters turn a value into text and store it on
 * the element at once, and the number getters go through NumberText before converting, so nothing
 * is cached in the wrapper. Copies of a wrapper work on the same element, and made_ decides
 * whether that element goes with the last of them.
 */
#include "base/config/xml_cfg_node.h"

#include <cstdio>
#include <cstdlib>

#include "base/config/lock_scope_internal.h"

namespace {

constexpr const char* kDefaultName = "CfgNode";

// printf of one number, however long its text.
template <typename T>
std::string Print(const char* format, T value) {
  // Enough for usual numbers, but "%f" of 1e100 needs 108 characters, so snprintf's returned
  // length decides whether a second pass is made. A length of 63 still fits here; 64 does not,
  // because of the terminating zero.
  char small[64];
  int n = snprintf(small, sizeof small, format, value);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string text(static_cast<size_t>(n) + 1, '\0');
  snprintf(&text[0], text.size(), format, value);
  text.resize(static_cast<size_t>(n));
  return text;
}

// Deletes an element this wrapper made unless a document took it.
void DeleteUnlinked(TiXmlElement* element) {
  if (!element->Parent()) delete element;
}

}  // namespace

// The deleter looks at the parent only when the last copy goes, so linking the element at any time
// before that hands it to the document.
CXmlCfgNode::CXmlCfgNode(const char* name, CConfig* owner)
    : element_(new TiXmlElement(name ? name : kDefaultName)),
      owner_(owner),
      made_(element_, DeleteUnlinked) {}

CXmlCfgNode::CXmlCfgNode(TiXmlElement* element, CConfig* owner) : element_(element), owner_(owner) {
  if (!element_) {
    element_ = new TiXmlElement(kDefaultName);
    made_.reset(element_, DeleteUnlinked);
  }
}

// The cast picks the element constructor; a bare nullptr would fit the name constructor equally
// well and not compile.
CXmlCfgNode::CXmlCfgNode() : CXmlCfgNode(static_cast<TiXmlElement*>(nullptr), nullptr) {}
CXmlCfgNode::CXmlCfgNode(const CXmlCfgNode& other) = default;
CXmlCfgNode& CXmlCfgNode::operator=(const CXmlCfgNode& other) = default;
CXmlCfgNode::~CXmlCfgNode() = default;

void CXmlCfgNode::SetValue(const char* text) {
  qor_base::OptionalLock hold(lock_);
  const char* value = text ? text : "";
  TiXmlNode* first = element_->FirstChild();
  // Only a leading text node is overwritten. With no children, or another kind of node first, a
  // new text node is appended, which the element then owns.
  if (first && first->ToText()) {
    first->SetValue(value);
  } else {
    element_->LinkEndChild(new TiXmlText(value));
  }
}

void CXmlCfgNode::SetString(const char* name, const char* value) {
  if (name) element_->SetAttribute(name, value ? value : "");
}

void CXmlCfgNode::SetInt(const char* name, int value) {
  if (name) element_->SetAttribute(name, Print("%d", value).c_str());
}

void CXmlCfgNode::SetFloat(const char* name, float value) { SetDouble(name, value); }

void CXmlCfgNode::SetDouble(const char* name, double value) {
  // Six decimals are kept, so 0.0000004 is stored as "0.000000".
  if (name) element_->SetAttribute(name, Print("%f", value).c_str());
}

void CXmlCfgNode::SetBool(const char* name, bool value) {
  if (name) element_->SetAttribute(name, value ? "1" : "0");
}

const char* CXmlCfgNode::GetString(const char* name) {
  return name ? element_->Attribute(name) : nullptr;
}

const char* CXmlCfgNode::GetValue() {
  TiXmlNode* first = element_->FirstChild();
  return first && first->ToText() ? first->Value() : nullptr;
}

void CXmlCfgNode::GetContentText(std::string& out) {
  qor_base::OptionalLock hold(lock_);
  for (TiXmlNode* child = element_->FirstChild(); child; child = child->NextSibling()) {
    // A printer accumulates its text, so one shared by the children would add the earlier ones
    // again on each pass. The result is appended to what `out` already holds.
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    child->Accept(&printer);
    out += printer.Str();
  }
}

const char* CXmlCfgNode::NumberText(const char* name) const {
  const char* text = name ? element_->Attribute(name) : nullptr;
  return text && *text ? text : nullptr;
}

bool CXmlCfgNode::GetInt(const char* name, int& out, int def) {
  out = def;
  const char* text = NumberText(name);
  if (!text) return false;
  out = atoi(text);
  return true;
}

bool CXmlCfgNode::GetFloat(const char* name, float& out, float def) {
  out = def;
  const char* text = NumberText(name);
  if (!text) return false;
  out = static_cast<float>(atof(text));
  return true;
}

bool CXmlCfgNode::GetDouble(const char* name, double& out, double def) {
  out = def;
  const char* text = NumberText(name);
  if (!text) return false;
  out = atof(text);
  return true;
}

bool CXmlCfgNode::GetBool(const char* name, bool& out, bool def) {
  out = def;
  const char* text = NumberText(name);
  if (!text) return false;
  // Any nonzero whole number counts: "2" and "-1" give true, "0.5" gives false.
  out = atoi(text) != 0;
  return true;
}

void CXmlCfgNode::RemoveAttribute(const char* name) { element_->RemoveAttribute(name ? name : ""); }

const char* CXmlCfgNode::GetNodeName() { return element_->Value(); }

void CXmlCfgNode::SetNodeName(const char* name) { element_->SetValue(name ? name : ""); }

// Names are appended and only those are counted: with two names already in the vector and three
// attributes, it returns 3 and leaves five.
int CXmlCfgNode::GetAllAttribute(std::vector<std::string>& names) {
  qor_base::OptionalLock hold(lock_);
  int count = 0;
  for (const TiXmlAttribute* a = element_->FirstAttribute(); a; a = a->Next(), ++count)
    names.emplace_back(a->Name());
  return count;
}

CConfig* CXmlCfgNode::GetConfig() { return owner_; }
