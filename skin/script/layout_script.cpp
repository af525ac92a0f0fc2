#include "skin/script/layout_script.h"

#include <algorithm>
#include <string>

#include "base/log/qor_log.h"

#include "platform/text/dbcs.h"
#include "skin/controls/qor_panel.h"
#include "skin/data/qor_panel_dataman.h"
#include "skin/script/script_values_internal.h"

namespace qor_skin {

namespace {

using script::SameWord;
using script::Trim;

QorControl* FindIn(QorPanel* root, const std::string& name, const char* class_name) {
  return root->Find(name.c_str(), class_name);
}

// The control a statement's rest gives, if any.
QorControl* Evaluate(QorPanel* root, const std::string& rest) {
  if (rest.empty()) return nullptr;
  const size_t equals = qor_platform::GbkFind(rest, '=');
  if (equals == std::string::npos) return FindIn(root, rest, nullptr);
  const std::string left = Trim(std::string_view(rest).substr(0, equals));
  const std::string right = Trim(std::string_view(rest).substr(equals + 1));
  const script::Call call = script::ParseCall(right);
  if (!call.name.empty()) {
    if (QorControl* created = CreateControl(mfc::CString(right.c_str()))) {
      if (!left.empty()) created->Name = mfc::CString(left.c_str());
      return created;
    }
  }
  if (SameWord(call.name, "GetData")) {
    // The whole text between the parentheses, commas included.
    if (!call.inner.empty())
      root->Dataman().AddTask(mfc::CString(left.c_str()),
                              mfc::CString(script::DecodeText(call.inner).c_str()));
    return nullptr;
  }
  const size_t dot = qor_platform::GbkFind(left, '.');
  if (dot == std::string::npos) return nullptr;
  const std::string object = Trim(std::string_view(left).substr(0, dot));
  const std::string property = Trim(std::string_view(left).substr(dot + 1));
  if (object.empty() || property.empty()) return nullptr;
  QorControl* target = SameWord(object, "this") ? root : FindIn(root, object, nullptr);
  if (target) target->ParseProperty(mfc::CString(property.c_str()), mfc::CString(right.c_str()));
  return nullptr;
}

// The levels below the top panel of its tree that c lies at.
int DepthOf(const QorControl* c) {
  int depth = 0;
  for (const QorPanel* p = c->GetParent(); p; p = p->GetParent()) ++depth;
  return depth;
}

// The levels c and its descendants take: 1 for a control without children.
int HeightOf(QorControl* c) {
  int height = 1;
  if (c->IsObject("QorPanel"))
    for (QorControl* child : *static_cast<QorPanel*>(c)) height = std::max(height, 1 + HeightOf(child));
  return height;
}

// False when the statement was refused for the depth it would build.
bool RunStatement(QorPanel* root, const std::string& line) {
  std::string parent_name, rest = line;
  const size_t arrows = qor_platform::GbkFind(line, std::string_view("<<"));
  if (arrows != std::string::npos) {
    parent_name = Trim(std::string_view(line).substr(0, arrows));
    rest = Trim(std::string_view(line).substr(arrows + 2));
  }
  QorPanel* target = root;
  if (!parent_name.empty() && !SameWord(parent_name, "this"))
    if (QorControl* found = FindIn(root, parent_name, "QorPanel")) target = static_cast<QorPanel*>(found);
  QorControl* control = Evaluate(root, rest);
  if (!control) return true;
  // A panel never goes inside itself or its own tree.
  if (control == target ||
      (control->IsObject("QorPanel") && static_cast<QorPanel*>(control)->Exist(target))) {
    if (!control->GetParent()) delete control;
    return true;
  }
  if (DepthOf(target) + HeightOf(control) > kMaxLayoutDepth) {
    if (!control->GetParent()) delete control;
    return false;
  }
  if (QorPanel* parent = control->GetParent())
    if (parent->Exist(control)) parent->Remove(control, false);
  target->Insert(control, nullptr);
  return true;
}

}  // namespace

void QorPanel::ParseScript(const mfc::CString& script) { RunLayoutScript(this, script); }

void RunLayoutScript(QorPanel* root, const mfc::CString& script) {
  if (!root) return;
  const std::string_view text(script.GetString(), static_cast<size_t>(script.GetLength()));
  size_t from = 0;
  for (int number = 1; from <= text.size(); ++number) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = Trim(text.substr(from, end - from));
    if (!line.empty() && !RunStatement(root, line)) {
      qor_base::QorLog::GetInstance()->OutputA(qor_base::QorLog::kWarning,
                                               "布局脚本：第%d行的控件嵌套超过%d层，脚本停止", number,
                                               kMaxLayoutDepth);
      return;
    }
    from = end + 1;
  }
}

}  // namespace qor_skin
