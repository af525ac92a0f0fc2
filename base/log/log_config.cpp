// Log configuration files: "cfg\log\<file>" beside libqor_base.so declares
// categories with their appenders and parameters, and the appenders.
#include <tinyxml.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/fs/path.h"
#include "base/log/qor_log.h"
#include "base/xml/tinyxml_file_internal.h"
#include "platform/file/native_path.h"
#include "platform/text/dbcs.h"

namespace qor_base {

namespace {

// One "category" element as read: its appenders are names only, matched later against the
// "appender" elements. A parameter given twice keeps its last value.
struct CategoryRecord {
  std::string name;
  std::vector<std::string> appenders;
  std::map<std::string, std::string> params;
};

bool Is(const char* tag, const char* name) { return tag && qor_platform::GbkEqualNoCase(tag, name); }

// GetText gives null for an element without leading text; that becomes an empty string.
std::string Text(const TiXmlElement* e) {
  const char* t = e->GetText();
  return t ? t : "";
}

// The numbers 0 to 3 are the levels QorLog::OutputA lets through and indexes its markers by. An
// empty word counts as debug.
int32_t LevelOfWord(const std::string& word) {
  if (word.empty() || qor_platform::GbkEqualNoCase(word, "debug")) return 0;
  if (qor_platform::GbkEqualNoCase(word, "message")) return 1;
  if (qor_platform::GbkEqualNoCase(word, "warning")) return 2;
  if (qor_platform::GbkEqualNoCase(word, "error")) return 3;
  return INT32_MAX;  // a level no line reaches
}

// Where a "path" of a file appender points: absolute text stays, the rest
// goes under "log\" beside libqor_base.so.
std::string ResolveLogPath(const std::string& path) {
  // A colon anywhere makes the path absolute, so "D:\logs\a.log" stays as it is.
  if (path.find(':') != std::string::npos || (!path.empty() && path[0] == '/')) return path;
  // One leading backslash is dropped, so "\app.log" and "app.log" both end up as "log\app.log".
  std::string rest = !path.empty() && path[0] == '\\' ? path.substr(1) : path;
  return GPath::GetModuleFolder().string() + "log\\" + rest;
}

AppDataPtr ReadAppender(const TiXmlElement* e) {
  auto data = std::make_shared<App_Data>();
  for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
    data->Set(a->Name(), a->Value() ? a->Value() : "");
  if (data->Has("path")) data->log_path = ResolveLogPath(data->Get("path"));
  if (data->Has("size")) {
    // The size is given in megabytes: "5" becomes 5242880. Widening before the multiplication
    // keeps "4096" from overflowing an int. Text that is no number gives 0, which means no limit,
    // and has_size tells that from a missing attribute.
    data->size_limit = static_cast<uint64_t>(static_cast<int64_t>(atoi(data->Get("size").c_str())) *
                                             1048576);
    data->has_size = true;
  }
  return data;
}

CategoryRecord ReadCategory(const TiXmlElement* e) {
  CategoryRecord r;
  // The attributes are walked because TinyXML's own lookup by name is case-sensitive, while "Name"
  // counts here too.
  for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
    if (Is(a->Name(), "name")) {
      r.name = a->Value() ? a->Value() : "";
      break;
    }
  for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (Is(c->Value(), "appender")) {
      r.appenders.push_back(Text(c));
    } else if (Is(c->Value(), "params")) {
      // The tag is the key and the text the value: <dir>x</dir> sets "dir" to "x".
      for (const TiXmlElement* p = c->FirstChildElement(); p; p = p->NextSiblingElement())
        r.params[p->Value()] = Text(p);
    }
  }
  return r;
}

// Without a "size" a file rolls over at 10 MB.
constexpr uint64_t kDefaultFileLimit = 10ull << 20;

void BuildAppenders(Category* category, const CategoryRecord& record,
                    const std::vector<AppDataPtr>& settings) {
  // Attached last to first because the output calls walk a category's appenders from the back: for
  // a new category listing a and b, b is attached first, and a line reaches a before b.
  for (auto ref = record.appenders.rbegin(); ref != record.appenders.rend(); ++ref) {
    AppDataPtr data;
    // Searched from the end, so of two appenders declared with one name the later counts. Names
    // match by exact case here, unlike tags.
    for (auto s = settings.rbegin(); s != settings.rend(); ++s)
      if ((*s)->Get("name") == *ref) {
        data = *s;
        break;
      }
    if (!data) continue;
    // Attaching the file again keeps one copy of each appender.
    if (Appender* held = category->FindAppender(ref->c_str())) {
      // Only the data is replaced; the level, path and limit the appender was created with stay.
      held->SetAppData(data);
      continue;
    }
    std::string level = data->Get("level");
    // "level" goes before "minlevel", which is read only when "level" is missing or empty.
    // level="error" gives 3 with above false; minlevel="warning" gives 2 with above true.
    bool above = level.empty();
    int32_t value = LevelOfWord(above ? data->Get("minlevel") : level);
    std::string type = data->Get("type");
    Appender* appender = nullptr;
    if (qor_platform::GbkEqualNoCase(type, "file")) {
      appender = FileAppender::CreateAppender(ref->c_str(), value, above, data->log_path.c_str(),
                                              data->has_size ? data->size_limit : kDefaultFileLimit);
    } else if (qor_platform::GbkEqualNoCase(type, "console")) {
      appender = ConsoleAppender::CreateAppender(ref->c_str(), value, above);
    } else if (qor_platform::GbkEqualNoCase(type, "debugview")) {
      appender = COutputDebugAppender::CreateAppender(ref->c_str(), value, above);
    } else {
      continue;
    }
    category->AttachAppender(appender);
    // The pointer is still valid: AttachAppender gave up the factory's count only after the
    // category took its own.
    if (appender) appender->SetAppData(data);
  }
}

}  // namespace

bool QorLog::AttachXml(const char* file, const char* name, bool flag) {
  if (!impl_ || !file || strchr(file, ':')) return false;
  if (qor_platform::IsPathSeparator(*file)) ++file;
  std::string path = GPath::GetModuleFolder().string() + "cfg\\log\\" + file;
  bool ok = Load(name, path);
  // With the flag set, a failed list of names falls back to the file's own "load" list. A null
  // name has used that list already and is not tried twice.
  if (!ok && flag && name) ok = Load(nullptr, path);
  return ok;
}

// The list holds category names separated by commas; null takes them from the first "load"
// element. Up to the last loop only local records are filled, so a file that fails before it
// leaves the logger as it was.
bool QorLog::Load(const char* list, const std::string& path) {
  TiXmlDocument doc;
  if (!LoadTinyXmlFile(doc, path.c_str(), TIXML_DEFAULT_ENCODING)) return false;
  const TiXmlElement* root = doc.RootElement();
  if (!root) return false;

  std::string names;
  if (list) {
    names = list;
  } else {
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
      if (Is(e->Value(), "load")) {
        names = Text(e);
        break;
      }
  }
  if (names.empty()) return false;

  std::vector<CategoryRecord> categories;
  std::vector<AppDataPtr> settings;
  // All declarations are gathered before anything is built, so a category may name an appender
  // that comes later in the file.
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (Is(e->Value(), "category"))
      categories.push_back(ReadCategory(e));
    else if (Is(e->Value(), "appender"))
      settings.push_back(ReadAppender(e));
  }
  if (categories.empty() || settings.empty()) return false;

  std::vector<std::string> pieces;
  for (size_t start = 0;;) {
    size_t comma = names.find(',', start);
    // Pieces are not trimmed: "a, b" asks for "a" and " b", and a trailing comma adds an empty
    // name.
    pieces.push_back(names.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }

  // Last to first, for the same reason as the appenders: the logger delivers from the back, so
  // newly made categories get a line in list order.
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    const CategoryRecord* record = nullptr;
    for (auto r = categories.rbegin(); r != categories.rend(); ++r)
      if (r->name == *piece) {
        record = &*r;
        break;
      }
    if (!record) {
      // One unknown name fails the whole load and removes every category of the logger, also those
      // from earlier loads; pointers to them are no longer valid.
      DestroyCategories();
      return false;
    }
    // A category the logger already has is used again: new parameters go over its old ones, and
    // missing appenders are added.
    Category* category = GetCategoryIns(piece->c_str());
    AttachCategory(category);
    for (const auto& p : record->params) category->SetParameter(p.first.c_str(), p.second.c_str());
    BuildAppenders(category, *record, settings);
  }
  return true;
}

}  // namespace qor_base
