#include "skin/script/layout_script.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "base/log/qor_log.h"
#include "platform/text/dbcs.h"
#include "skin/controls/layout_batch_internal.h"
#include "skin/controls/qor_panel.h"
#include "skin/data/qor_panel_dataman.h"
#include "skin/script/script_values_internal.h"

namespace qor_skin {

namespace {

using script::SameWord;
using script::Trim;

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

std::string NameOf(QorControl* c) {
  const mfc::CString name = c->Name;
  return qor_platform::GbkToUpper(
      std::string_view(name.GetString(), static_cast<size_t>(name.GetLength())));
}

// One run of a script against its root, with an index of the tree's names
// made at the first search and kept up as statements change the tree: a
// script of many statements does not search the whole tree for each. The
// index answers as the panel's search does (the first control in its order);
// a name that several controls share is searched again after a change.
class ScriptRun {
 public:
  explicit ScriptRun(QorPanel* root) : root_(root) {}

  // False when the statement was refused for the depth it would build.
  bool Statement(const std::string& line);

 private:
  struct Entry {
    QorControl* any = nullptr;    // the first control of the name
    QorControl* panel = nullptr;  // the first panel of the name
    int count = 0;
    bool stale = false;  // the firsts are to be searched again
  };
  QorControl* Find(const std::string& name, const char* class_name);
  void Index(QorPanel* panel);
  void Added(QorControl* c, const std::string& name);
  void Removed(QorControl* c, const std::string& name);
  // The same for c and everything inside it.
  template <typename Each>
  void ForTree(QorControl* c, Each each) {
    each(c);
    if (c->IsObject("QorPanel"))
      for (QorControl* child : *static_cast<QorPanel*>(c)) ForTree(child, each);
  }
  QorControl* Evaluate(const std::string& rest);

  QorPanel* root_;
  bool indexed_ = false;
  std::unordered_map<std::string, Entry> names_;  // by name in upper case
};

void ScriptRun::Index(QorPanel* panel) {
  // The panel's search order: its children, then each child panel's search.
  for (QorControl* c : *panel) {
    Entry& e = names_[NameOf(c)];
    if (!e.any) e.any = c;
    if (!e.panel && c->IsObject("QorPanel")) e.panel = c;
    ++e.count;
  }
  for (QorControl* c : *panel)
    if (c->IsObject("QorPanel")) Index(static_cast<QorPanel*>(c));
}

QorControl* ScriptRun::Find(const std::string& name, const char* class_name) {
  if (!indexed_) {
    Index(root_);
    indexed_ = true;
  }
  auto at = names_.find(qor_platform::GbkToUpper(name));
  if (at == names_.end() || at->second.count == 0) return nullptr;
  Entry& e = at->second;
  if (e.stale) {
    e.any = root_->Find(name.c_str(), nullptr);
    e.panel = root_->Find(name.c_str(), "QorPanel");
    e.stale = false;
  }
  return class_name ? e.panel : e.any;
}

void ScriptRun::Added(QorControl* c, const std::string& name) {
  if (!indexed_) return;
  Entry& e = names_[name];
  if (e.count++ == 0) {
    e.any = c;
    e.panel = c->IsObject("QorPanel") ? c : nullptr;
    e.stale = false;
  } else {
    e.stale = true;
  }
}

void ScriptRun::Removed(QorControl* c, const std::string& name) {
  if (!indexed_) return;
  Entry& e = names_[name];
  --e.count;
  if (e.any == c || e.panel == c) e.stale = true;
}

// The control a statement's rest gives, if any.
QorControl* ScriptRun::Evaluate(const std::string& rest) {
  if (rest.empty()) return nullptr;
  const size_t equals = qor_platform::GbkFind(rest, '=');
  if (equals == std::string::npos) return Find(rest, nullptr);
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
      root_->Dataman().AddTask(mfc::CString(left.c_str()),
                               mfc::CString(script::DecodeText(call.inner).c_str()));
    return nullptr;
  }
  const size_t dot = qor_platform::GbkFind(left, '.');
  if (dot == std::string::npos) return nullptr;
  const std::string object = Trim(std::string_view(left).substr(0, dot));
  const std::string property = Trim(std::string_view(left).substr(dot + 1));
  if (object.empty() || property.empty()) return nullptr;
  QorControl* target = SameWord(object, "this") ? root_ : Find(object, nullptr);
  if (!target) return nullptr;
  const std::string before = NameOf(target);
  target->ParseProperty(mfc::CString(property.c_str()), mfc::CString(right.c_str()));
  const std::string after = NameOf(target);
  if (after != before && target != root_) {
    Removed(target, before);
    Added(target, after);
  }
  return nullptr;
}

bool ScriptRun::Statement(const std::string& line) {
  std::string parent_name, rest = line;
  const size_t arrows = qor_platform::GbkFind(line, std::string_view("<<"));
  if (arrows != std::string::npos) {
    parent_name = Trim(std::string_view(line).substr(0, arrows));
    rest = Trim(std::string_view(line).substr(arrows + 2));
  }
  QorPanel* target = root_;
  if (!parent_name.empty() && !SameWord(parent_name, "this"))
    if (QorControl* found = Find(parent_name, "QorPanel")) target = static_cast<QorPanel*>(found);
  QorControl* control = Evaluate(rest);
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
  if (QorPanel* parent = control->GetParent()) {
    if (parent->Exist(control)) {
      ForTree(control, [&](QorControl* c) { Removed(c, NameOf(c)); });
      parent->Remove(control, false);
    }
  }
  target->Insert(control, nullptr);
  if (control->GetParent() == target) ForTree(control, [&](QorControl* c) { Added(c, NameOf(c)); });
  return true;
}

}  // namespace

void QorPanel::ParseScript(const mfc::CString& script) { RunLayoutScript(this, script); }

void RunLayoutScript(QorPanel* root, const mfc::CString& script) {
  if (!root) return;
  const std::string_view text(script.GetString(), static_cast<size_t>(script.GetLength()));
  // The tree is laid out once, when the script ends.
  LayoutBatch batch;
  ScriptRun run(root);
  size_t from = 0;
  for (int number = 1; from <= text.size(); ++number) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = Trim(text.substr(from, end - from));
    if (!line.empty() && !run.Statement(line)) {
      qor_base::QorLog::GetInstance()->OutputA(qor_base::QorLog::kWarning,
                                               "布局脚本：第%d行的控件嵌套超过%d层，脚本停止", number,
                                               kMaxLayoutDepth);
      return;
    }
    from = end + 1;
  }
}

}  // namespace qor_skin
