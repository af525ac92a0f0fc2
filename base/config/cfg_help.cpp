/*
 * Passes document operations on to the shared CConfig when the handle holds one, and otherwise
 * answers with a neutral value of the return type. document_ is filled only through SetDocument,
 * so a handle becomes useful once the manager has opened a document for it. The destructors of the
 * two interfaces, CCfgNode and CConfig, are defined here as well.
 */
#include "base/config/cfg_help.h"

CCfgNode::~CCfgNode() = default;
CConfig::~CConfig() = default;

CCfgHelp::CCfgHelp() = default;
CCfgHelp::~CCfgHelp() = default;
// Leaves document_ null and takes no share of the other handle's document, so the reference count
// stays as it was.
CCfgHelp::CCfgHelp(const CCfgHelp&) {}
CCfgHelp& CCfgHelp::operator=(const CCfgHelp&) { return *this; }

bool CCfgHelp::IsExist() const { return document_ != nullptr; }
// The raw pointer adds no reference: it is good only while some owner still shares the document.
CConfig* CCfgHelp::GetConfig() const { return document_.get(); }
bool CCfgHelp::Save() { return document_ && document_->Save(); }

void CCfgHelp::Reload() {
  if (document_) document_->Reload();
}

std::string CCfgHelp::GetCurrentPath() { return document_ ? document_->GetCurrentPath() : std::string(); }
std::string CCfgHelp::GetPath(bool user) { return document_ ? document_->GetPath(user) : std::string(); }
CCfgNode* CCfgHelp::RootNode() { return document_ ? document_->RootNode() : nullptr; }
CCfgNode* CCfgHelp::NodeFromPath(const char* path) {
  return document_ ? document_->NodeFromPath(path) : nullptr;
}
CCfgNode* CCfgHelp::Parent(CCfgNode* node) { return document_ ? document_->Parent(node) : nullptr; }
CCfgNode* CCfgHelp::FirstChild(CCfgNode* node, const char* name) {
  return document_ ? document_->FirstChild(node, name) : nullptr;
}
CCfgNode* CCfgHelp::NextSiblingNode(CCfgNode* node, const char* name) {
  return document_ ? document_->NextSiblingNode(node, name) : nullptr;
}
CCfgNode* CCfgHelp::InsertEndChild(CCfgNode* parent, const char* name) {
  return document_ ? document_->InsertEndChild(parent, name) : nullptr;
}
CCfgNode* CCfgHelp::InsertBeforeChild(CCfgNode* node, const char* name) {
  return document_ ? document_->InsertBeforeChild(node, name) : nullptr;
}
CCfgNode* CCfgHelp::InsertAfterChild(CCfgNode* node, const char* name) {
  return document_ ? document_->InsertAfterChild(node, name) : nullptr;
}

void CCfgHelp::Remove(CCfgNode* node) {
  if (document_) document_->Remove(node);
}
