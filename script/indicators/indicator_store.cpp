/*
 * Turns the "indicator" elements of one configuration document into IndicatorDef records, leaving
 * out those that break a rule. ReadIndicatorStore walks the elements, ReadRecord fills and checks
 * one of them with the help of the parsing functions, and a failure passes through Refuse, which
 * logs it. Duplicates are looked for only among the records of the same call; replacing across
 * documents is up to the caller.
 */
#include "script/indicators/indicator_store.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/text/dbcs.h"
#include "script/calc/module_log.h"

namespace qor_formula_v2 {

namespace {

using Limits = IndicatorStoreLimits;

// A whole decimal number of the text; false for an empty text, trailing
// bytes, an infinite or NaN value.
bool ParseNumber(const char* text, double& out) {
  // A null text, as for an absent attribute, fails like an empty one. strtod skips leading blanks
  // and also takes exponent and hexadecimal forms, so " 5" and "0x10" pass while "5 " does not.
  if (!text || !*text) return false;
  // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
  out = value;
  return true;
}

// Goes through double, so "4.0" and "4e0" are accepted and "4.5" is not. The range is tested
// before the cast because converting an out-of-range double is undefined. On failure out keeps its
// value.
bool ParseInt(const char* text, int32_t& out) {
  double value = 0;
  if (!ParseNumber(text, value) || value != std::floor(value) || value < -2147483648.0 ||
      value > 2147483647.0)
    return false;
  out = static_cast<int32_t>(value);
  return true;
}

bool NamedAs(CCfgNode* node, const char* name) {
  const char* n = node->GetNodeName();
  return n && std::strcmp(n, name) == 0;
}

// A record's failure: its log line, and false.
bool Refuse(const char* source, size_t index, const std::string& name, const char* why) {
  QOR_SCRIPT_LOG(kError, "指标库：%s 第%u条记录[%s]%s，已跳过", source, static_cast<unsigned>(index + 1),
                 name.c_str(), why);
  return false;
}

bool ReadParam(CCfgNode* node, IndicatorParam& param) {
  const char* name = node->GetString("name");
  if (!name || !*name || std::strlen(name) > Limits::kMaxParamNameBytes) return false;
  param.name = name;
  if (!ParseNumber(node->GetString("default"), param.value) ||
      !ParseNumber(node->GetString("min"), param.min) || !ParseNumber(node->GetString("max"), param.max))
    return false;
  // An absent step keeps the record's default of 1; one that is present must parse.
  const char* step = node->GetString("step");
  if (step && !ParseNumber(step, param.step)) return false;
  // What a run environment's SetParam accepts, as floats.
  const float value = static_cast<float>(param.value), low = static_cast<float>(param.min),
              high = static_cast<float>(param.max), fourth = static_cast<float>(param.step);
  // The checks run on the floats because a double can pass where its float does not: 1e39 becomes
  // infinite and a step of 1e-50 becomes 0, and both are refused.
  return std::isfinite(value) && std::isfinite(low) && std::isfinite(high) && std::isfinite(fourth) &&
         low <= value && value <= high && fourth > 0;
}

// Stops at the first broken rule and may leave def half filled, so the caller must drop it on
// false. Child elements may come in any order, and those of other names are ignored.
bool ReadRecord(CConfig* document, CCfgNode* node, const char* source, size_t index, IndicatorDef& def) {
  const char* name = node->GetString("name");
  def.name = name ? name : "";
  if (def.name.empty()) return Refuse(source, index, def.name, "没有名称");
  if (def.name.size() > Limits::kMaxNameBytes)
    return Refuse(source, index, def.name.substr(0, 16), "名称过长");
  if (!ParseInt(node->GetString("type"), def.type) || def.type < 2 || def.type > 4)
    return Refuse(source, index, def.name, "类型不是2、3或4");
  // An absent attribute leaves attrib at 0, but an empty one is refused, since ParseInt fails on
  // it.
  const char* attrib = node->GetString("attrib");
  if (attrib && !ParseInt(attrib, def.attrib)) return Refuse(source, index, def.name, "属性不是整数");
  bool have_formula = false, have_file = false;
  for (CCfgNode* child = document->FirstChild(node, nullptr); child;
       child = document->NextSiblingNode(child, nullptr)) {
    if (NamedAs(child, "param")) {
      if (def.params.size() >= IndicatorDef::kMaxParams)
        return Refuse(source, index, def.name, "参数过多");
      IndicatorParam param;
      if (!ReadParam(child, param)) return Refuse(source, index, def.name, "参数无效");
      // The translator compares names in upper case.
      for (const IndicatorParam& other : def.params)
        if (qor_platform::GbkEqualNoCase(other.name, param.name))
          return Refuse(source, index, def.name, "参数名重复");
      def.params.push_back(param);
    } else if (NamedAs(child, "reference")) {
      double value = 0;
      // Parsed before the count is checked, so a malformed eighth value still refuses the whole
      // record, while a valid eighth is merely dropped.
      if (!ParseNumber(child->GetString("value"), value))
        return Refuse(source, index, def.name, "参考值无效");
      if (def.references.size() >= IndicatorDef::kMaxReferences) {
        QOR_SCRIPT_LOG(kWarning, "指标库：%s 指标[%s]的参考值多于7个，其余忽略", source,
                       def.name.c_str());
        continue;
      }
      def.references.push_back(static_cast<float>(value));
    } else if (NamedAs(child, "formula") && !have_formula) {
      // Set even when the text is empty: the first element counts and later ones of that name are
      // ignored. The same holds for luafile.
      have_formula = true;
      const char* text = child->GetValue();
      def.formula = text ? text : "";
      if (def.formula.size() > Limits::kMaxFormulaBytes)
        return Refuse(source, index, def.name, "公式过长");
    } else if (NamedAs(child, "luafile") && !have_file) {
      have_file = true;
      const char* text = child->GetValue();
      def.lua_file = text ? text : "";
      if (!IsIndicatorFileName(def.lua_file)) return Refuse(source, index, def.name, "脚本文件名无效");
    }
  }
  if (def.formula.empty() && def.lua_file.empty())
    return Refuse(source, index, def.name, "没有公式或脚本");
  return true;
}

}  // namespace

bool IsIndicatorFileName(const std::string& name) {
  // Five bytes is the shortest name, as in "a.lua", and also keeps size() - 4 below from wrapping.
  // This kMaxLuaFileBytes bounds the name at 128 bytes; the constant of the same name in
  // IndicatorManager bounds the file's contents.
  if (name.size() < 5 || name.size() > Limits::kMaxLuaFileBytes || name[0] == '.') return false;
  // Taken as unsigned char because isalnum is undefined for negative values, which bytes above 127
  // can be as plain char.
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
  return qor_platform::GbkEqualNoCase(std::string_view(name).substr(name.size() - 4), ".lua");
}

size_t ReadIndicatorStore(CConfig* document, const char* source, std::vector<IndicatorDef>& out) {
  if (!document) return 0;
  if (!source) source = "";
  CCfgNode* root = document->RootNode();
  if (!root || !NamedAs(root, "indicators")) {
    QOR_SCRIPT_LOG(kError, "指标库：%s 没有indicators根元素", source);
    return 0;
  }
  const size_t before = out.size();
  std::set<std::string> names;  // upper case
  // Counts refused records too, so logged numbers match positions in the document and the limit of
  // 4096 applies to elements visited, not records accepted.
  size_t index = 0;
  for (CCfgNode* node = document->FirstChild(root, "indicator"); node;
       node = document->NextSiblingNode(node, "indicator"), ++index) {
    if (index >= Limits::kMaxRecords) {
      QOR_SCRIPT_LOG(kError, "指标库：%s 的记录多于%u条，其余忽略", source,
                     static_cast<unsigned>(Limits::kMaxRecords));
      break;
    }
    IndicatorDef def;
    if (!ReadRecord(document, node, source, index, def)) continue;
    // The name is entered only once the record has passed, so a refused record does not block a
    // later valid one of the same name.
    if (!names.insert(qor_platform::GbkToUpper(def.name)).second) {
      Refuse(source, index, def.name, "与前面的记录同名");
      continue;
    }
    out.push_back(std::move(def));
  }
  // out may already hold records from the caller, so only the growth is reported.
  return out.size() - before;
}

}  // namespace qor_formula_v2
