/*
 * Turns condition texts and XML documents into plain structs for the rule engine. The load
 * functions read a file and hand the document to the matching parse function, which copies each
 * text into strings, so the result does not depend on the document afterwards. Pieces that do not
 * parse are dropped one by one instead of failing the whole input.
 */
#include "base/config/rule_file_internal.h"

#include "base/xml/tinyxml_file_internal.h"

namespace qor_base {
namespace rules {

namespace {

std::string AttributeText(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value ? value : "";
}

// The element's first child when that is text, else null.
const char* FirstText(const TiXmlElement* element) {
  // A comment or element ahead of the text gives null even when text follows. The returned pointer
  // belongs to the document.
  const TiXmlNode* first = element->FirstChild();
  return first && first->ToText() ? first->Value() : nullptr;
}

std::vector<RuleCondition> ParseBlock(const TiXmlElement* block) {
  std::vector<RuleCondition> out;
  for (const TiXmlElement* e = block->FirstChildElement("condition"); e;
       e = e->NextSiblingElement("condition")) {
    const char* text = FirstText(e);
    RuleCondition condition;
    if (!text || !ParseCondition(text, &condition)) continue;
    // An invalid expression fails its condition.
    if (condition.code == kEqual) condition.pattern = RulePattern::Compile(condition.value);
    out.push_back(std::move(condition));
  }
  return out;
}

}  // namespace

bool ParseCondition(std::string_view text, Condition* out) {
  // "age>=18" splits at 3 with width 2 into "age", kGreaterEqual and "18". Only a "=" in second
  // place widens the operator, so "a=<5" is kEqual with the value "<5".
  size_t at = text.find_first_of("<>=");
  if (at == std::string_view::npos || at == 0) return false;
  size_t width = 1;
  if (text[at] == '=') {
    out->code = kEqual;
  } else if (at + 1 < text.size() && text[at + 1] == '=') {
    out->code = text[at] == '<' ? kLessEqual : kGreaterEqual;
    width = 2;
  } else {
    out->code = text[at] == '<' ? kLess : kGreater;
  }
  out->name.assign(text.substr(0, at));
  out->value.assign(text.substr(at + width));
  return true;
}

std::vector<Condition> ParseConditions(std::string_view text) {
  std::vector<Condition> out;
  for (;;) {
    size_t cut = text.find(';');
    Condition condition;
    // An empty piece fails to parse, so "a=1;;b=2;" gives two conditions.
    if (ParseCondition(text.substr(0, cut), &condition)) out.push_back(std::move(condition));
    if (cut == std::string_view::npos) return out;
    text.remove_prefix(cut + 1);
  }
}

// ".5" and "5." pass; "", ".", "-1" and "1e3" do not. Callers rely on this before atof, which
// would read other text as 0 or stop part way.
bool IsPlainNumber(std::string_view value) {
  int dots = 0, digits = 0;
  for (char c : value) {
    if (c == '.') {
      if (++dots > 1) return false;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  return digits > 0;
}

const char* CodeText(int code) {
  switch (code) {
    case kLess: return "<";
    case kLessEqual: return "<=";
    case kGreater: return ">";
    case kGreaterEqual: return ">=";
    default: return "=";
  }
}

std::unique_ptr<RuleFile> ParseRuleFile(const TiXmlDocument& doc) {
  const TiXmlElement* rules = doc.FirstChildElement("rules");
  if (!rules) return nullptr;
  auto file = std::make_unique<RuleFile>();
  file->target = AttributeText(rules, "target");
  for (const TiXmlElement* r = rules->FirstChildElement("rule"); r; r = r->NextSiblingElement("rule")) {
    RuleRecord rule;
    rule.id = AttributeText(r, "id");
    rule.target = AttributeText(r, "target");
    // Each "conditions" element stays a block of its own, because RuleQuery::Select treats blocks
    // as alternatives. A rule without a block is kept but never selected.
    for (const TiXmlElement* block = r->FirstChildElement("conditions"); block;
         block = block->NextSiblingElement("conditions"))
      rule.conditions.push_back(ParseBlock(block));
    for (const TiXmlElement* block = r->FirstChildElement("actions"); block;
         block = block->NextSiblingElement("actions")) {
      std::vector<std::pair<std::string, std::string>> actions;
      for (const TiXmlElement* a = block->FirstChildElement("action"); a;
           a = a->NextSiblingElement("action")) {
        const char* text = FirstText(a);
        // An action without text is kept with an empty one, unlike a condition, so the list keeps
        // the order and number of the elements.
        actions.emplace_back(AttributeText(a, "type"), text ? text : "");
      }
      rule.actions.push_back(std::move(actions));
    }
    file->rules.push_back(std::move(rule));
  }
  return file;
}

std::unique_ptr<RuleFile> LoadRuleFile(const std::string& path) {
  TiXmlDocument doc;
  if (!LoadTinyXmlFile(doc, path.c_str(), TIXML_DEFAULT_ENCODING)) return nullptr;
  return ParseRuleFile(doc);
}

TargetMap ParseTargets(const TiXmlDocument& doc) {
  TargetMap out;
  const TiXmlElement* targets = doc.FirstChildElement("targets");
  if (!targets) return out;
  for (const TiXmlElement* t = targets->FirstChildElement("target"); t;
       t = t->NextSiblingElement("target")) {
    Target target{AttributeText(t, "name"), AttributeText(t, "service"), AttributeText(t, "where_field")};
    if (target.name.empty()) continue;
    // std::move is only a cast here; the name is still whole when it serves as key, and the
    // strings move in the assignment after the lookup.
    out[target.name] = std::move(target);
  }
  return out;
}

TargetMap LoadTargets(const std::string& path) {
  TiXmlDocument doc;
  if (!LoadTinyXmlFile(doc, path.c_str(), TIXML_DEFAULT_ENCODING)) return {};
  return ParseTargets(doc);
}

}  // namespace rules
}  // namespace qor_base
