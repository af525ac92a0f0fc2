/*
 * Turns the JSON text of a page description into a PageDescription, or into one error message.
 * LoadPage reads the file and finds its folder; ParsePage then walks the JSON with a Reader, whose
 * checks return false on failure and keep the first message. Embeds are read before steps, because
 * StepReader starts from their ids and follows which embeds and component objects are alive as
 * steps destroy, create and release them. A step naming something already gone is thus rejected
 * before anything runs. After a failure the page may be partly filled and must not be used.
 */
#include "sim/browser/page.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "platform/file/file_ops.h"
#include "platform/file/read_whole_file.h"
#include "platform/text/code_page.h"
#include "platform/xpcom/contract_ids.h"
#include "sim/browser/call_table.h"
#include "sim/browser/utf8_internal.h"

namespace sim_browser {

namespace {

// Bounds of what a description may ask for.
constexpr int32_t kMaxSide = 16384;
// Together with kMaxSide this keeps the edge sums in ParsePage small: 100,000 + 16,384 fits easily
// in 32 bits.
constexpr int32_t kMaxCoordinate = 100000;
// 16 << 20 is 16,777,216 bytes.
constexpr uint64_t kMaxDescriptionBytes = 16 << 20;

// Reads one description, keeping the first error.
class Reader {
 public:
  explicit Reader(std::string folder) : folder_(std::move(folder)) {}

  // Returns false so that a check can fail and report in one statement. Later messages are
  // dropped, since they often only follow from the first error.
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }

  // Each key of the object is one of `keys`.
  bool Keys(const Json::Value& object, const std::string& where,
            std::initializer_list<const char*> keys) {
    // Callers run this before reading members, because the JSON library allows lookup by name only
    // on an object or null. A missing member reads as null and so fails here as well.
    if (!object.isObject()) return Fail(where + " is not an object");
    for (const std::string& name : object.getMemberNames()) {
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return name == k; }))
        return Fail(where + " has an unknown key \"" + name + "\"");
    }
    return true;
  }

  // An optional value that is missing or null leaves *out as it was, so a default the caller set
  // beforehand survives.
  bool Text(const Json::Value& v, const std::string& where, std::string* out, bool required = true) {
    if (v.isNull() && !required) return true;
    if (!v.isString()) return Fail(where + " is not a string");
    *out = v.asString();
    if (!IsValidUtf8(*out)) return Fail(where + " is not UTF-8");
    return true;
  }

  // Takes numbers by value, not by spelling: 5.0 passes as 5, while 5.5, a string or a missing
  // value fails.
  bool Int(const Json::Value& v, const std::string& where, int64_t min, int64_t max, int64_t* out) {
    if (!v.isInt64() || v.asInt64() < min || v.asInt64() > max)
      return Fail(where + " is not a whole number from " + std::to_string(min) + " to " +
                  std::to_string(max));
    *out = v.asInt64();
    return true;
  }
  // The cast loses nothing only if min and max fit in T, so the caller has to choose them for the
  // target's type. On failure *out keeps its old value.
  template <typename T>
  bool IntAs(const Json::Value& v, const std::string& where, int64_t min, int64_t max, T* out) {
    int64_t n;
    if (!Int(v, where, min, max, &n)) return false;
    *out = static_cast<T>(n);
    return true;
  }

  // A missing flag is no error and leaves the default in *out.
  bool Bool(const Json::Value& v, const std::string& where, bool* out) {
    if (v.isNull()) return true;
    if (!v.isBool()) return Fail(where + " is not true or false");
    *out = v.asBool();
    return true;
  }

  // The chain stops at the first bad number, so r may be partly filled on failure. Positions may
  // be negative, but the sides are at least 1.
  bool Rect(const Json::Value& v, const std::string& where, PageRect* r) {
    if (!v.isArray() || v.size() != 4) return Fail(where + " is not [x, y, width, height]");
    return IntAs(v[0], where + " x", -kMaxCoordinate, kMaxCoordinate, &r->x) &&
           IntAs(v[1], where + " y", -kMaxCoordinate, kMaxCoordinate, &r->y) &&
           IntAs(v[2], where + " width", 1, kMaxSide, &r->width) &&
           IntAs(v[3], where + " height", 1, kMaxSide, &r->height);
  }

  // A path of the description: absolute, or relative to its folder.
  bool Path(const Json::Value& v, const std::string& where, std::string* out) {
    if (!Text(v, where, out)) return false;
    if (out->empty()) return Fail(where + " is empty");
    // With the folder /pages, data/a.xml becomes /pages/data/a.xml; a path that begins with a
    // slash stays as it is.
    if ((*out)[0] != '/') *out = folder_ + "/" + *out;
    return true;
  }

  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::string error_;
};

// Reads one embed into e, which the caller passes in fresh, because attributes are appended to
// what is there.
bool ReadEmbed(Reader& r, const Json::Value& v, const std::string& default_type, Embed* e) {
  std::string where = "embed";
  if (!r.Keys(v, where, {"id", "type", "rect", "attributes"}) || !r.Text(v["id"], "embed id", &e->id))
    return false;
  where = "embed \"" + e->id + "\"";
  // "page" is reserved: a snapshot step uses that word for the whole page, so an embed of that
  // name could not be told apart.
  if (e->id.empty() || e->id == "page") return r.Fail("an embed's id is empty or \"page\"");
  e->type = default_type;
  // The page's type was put in first, and an embed's own type replaces it when given.
  if (!r.Text(v["type"], where + " type", &e->type, false) ||
      !r.Rect(v["rect"], where + " rect", &e->rect))
    return false;
  if (e->type.empty()) return r.Fail(where + " has no type, and the page none either");
  const Json::Value& attributes = v["attributes"];
  if (!attributes.isNull() && !attributes.isArray()) return r.Fail(where + " attributes is not a list");
  // A null list has no elements, so an embed without attributes passes straight through.
  for (const Json::Value& a : attributes) {
    if (!a.isArray() || a.size() < 1 || a.size() > 2)
      return r.Fail(where + " has an attribute that is not [name] or [name, value]");
    std::string name, value;
    if (!r.Text(a[0], where + " attribute name", &name)) return false;
    if (name.empty()) return r.Fail(where + " has an attribute without a name");
    // The value stays empty for a bare [name]; has_value below keeps that apart from [name, ""].
    if (a.size() == 2 && !r.Text(a[1], where + " attribute \"" + name + "\"", &value)) return false;
    // The two lists grow together, so entry i of has_value belongs to attribute i.
    e->attributes.emplace_back(name, value);
    e->has_value.push_back(a.size() == 2);
    // The first id attribute with a non-empty value wins; later ones remain attributes only.
    if (name == "id" && e->element_id.empty()) e->element_id = value;
  }
  if (e->attributes.size() > 1000) return r.Fail(where + " has more than 1000 attributes");
  return true;
}

bool ReadFailure(Reader& r, const Json::Value& v, UrlFailure* f) {
  if (!r.Keys(v, "failure", {"url", "refuse", "reason", "no_file", "times"}) ||
      !r.Text(v["url"], "failure url", &f->url))
    return false;
  // Each isMember adds 0 or 1, so the sum is 1 exactly when one kind is named. Presence counts
  // here, not the value.
  int kinds = v.isMember("refuse") + v.isMember("reason") + v.isMember("no_file");
  if (kinds != 1) return r.Fail("failure of \"" + f->url + "\" needs one of refuse, reason and no_file");
  // Starts as true so that the reason branch, which has no flag, and a null value both pass the
  // check further down. Only an explicit false is refused.
  bool flag = true;
  if (v.isMember("refuse")) {
    f->kind = UrlFailure::Kind::kRefuse;
    if (!r.Bool(v["refuse"], "failure refuse", &flag)) return false;
  } else if (v.isMember("no_file")) {
    f->kind = UrlFailure::Kind::kNoFile;
    if (!r.Bool(v["no_file"], "failure no_file", &flag)) return false;
  } else {
    f->kind = UrlFailure::Kind::kEndWithReason;
    // The reason starts at 1 and ends at the largest signed 16-bit value, 32,767.
    if (!r.IntAs(v["reason"], "failure reason", 1, 0x7FFF, &f->reason)) return false;
  }
  if (!flag) return r.Fail("failure of \"" + f->url + "\" is switched off");
  // Without times, the count keeps the initial value from UrlFailure; a given count must be at
  // least 1.
  if (v.isMember("times") && !r.IntAs(v["times"], "failure times", 1, 1000000, &f->times)) return false;
  return true;
}

// A file name inside the output folder.
bool PlainPngName(const std::string& name) {
  // The name needs at least one character before the ending, which is matched in lower case only.
  // So a.png passes, while .png, a.PNG, x/a.png and .a.png do not.
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 &&
         name.find_first_of("/\\") == std::string::npos && name[0] != '.' &&
         std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Checks the steps in order while acting out their effect on what is alive. One reader must see
// all steps from the first to the last, and the Reader and page it refers to must outlive it.
class StepReader {
 public:
  StepReader(Reader& r, PageDescription& page) : r_(r), page_(page) {
    // Copies the ids at this moment, so the page's embeds must be complete before the reader is
    // built.
    for (const Embed& e : page.embeds) alive_.insert(e.id);
  }

  // Fills s from one step and updates the alive sets. The index counts from 0 but messages count
  // from 1, so index 0 is reported as step 1.
  bool Read(const Json::Value& v, size_t index, Step* s) {
    std::string where = "step " + std::to_string(index + 1);
    if (!v.isObject()) return r_.Fail(where + " is not an object");
    // The order must match Step::Kind, because the position found here is cast to that type below.
    static const char* const kKinds[] = {"call",     "mouse",   "key",  "pump",   "clock",  "resize",
                                         "snapshot", "destroy", "load", "create", "invoke", "release"};
    // -1 means no kind yet and -2 more than one. A step with call and key goes from 0 to -2 and
    // stays negative, so a single test catches both errors.
    int found = -1;
    for (int k = 0; k < 12; ++k)
      if (v.isMember(kKinds[k])) found = found == -1 ? k : -2;
    if (found < 0)
      return r_.Fail(where +
                     " needs exactly one of call, mouse, key, pump, clock, resize, snapshot, destroy,"
                     " load, create, invoke, release");
    s->kind = static_cast<Step::Kind>(found);
    // Only these kinds need the check here. Steps that name an embed fail on the name in a page
    // without embeds, but a snapshot of "page" names none.
    if (page_.plugin.empty() && (s->kind == Step::Kind::kMouse || s->kind == Step::Kind::kKey ||
                                 s->kind == Step::Kind::kSnapshot))
      return r_.Fail(where + " needs a plug-in, and the page has none");
    switch (s->kind) {
      case Step::Kind::kCall:
        if (!r_.Keys(v, where, {"call", "method", "args"}) || !Alive(v["call"], where, &s->embed) ||
            !r_.Text(v["method"], where + " method", &s->method))
          return false;
        if (s->method.empty()) return r_.Fail(where + " calls no method");
        // Without args, the step keeps its initial value, which the list check below then judges
        // too.
        if (!v["args"].isNull()) s->args = v["args"];
        if (!s->args.isArray()) return r_.Fail(where + " args is not a list");
        for (const Json::Value& a : s->args) {
          if (!(a.isNull() || a.isBool() || a.isNumeric() || a.isString()))
            return r_.Fail(where + " has an argument that is not a string, number, boolean or null");
          std::string text;
          // The text itself is thrown away; the call serves only to check that the argument is
          // UTF-8.
          if (a.isString() && !r_.Text(a, where + " argument", &text)) return false;
        }
        return true;
      case Step::Kind::kMouse: {
        if (!r_.Keys(v, where, {"mouse", "at", "button", "delta", "shift", "ctrl"}) ||
            !r_.Text(v["mouse"], where + " mouse", &s->action) || !Point(v["at"], where, s) ||
            !r_.Text(v["button"], where + " button", &s->button, false) ||
            !r_.Bool(v["shift"], where + " shift", &s->shift) ||
            !r_.Bool(v["ctrl"], where + " ctrl", &s->ctrl))
          return false;
        static const char* const kActions[] = {"move", "down", "up", "click", "dblclick", "wheel"};
        if (std::none_of(std::begin(kActions), std::end(kActions),
                         [&](const char* a) { return s->action == a; }))
          return r_.Fail(where + " mouse is not move, down, up, click, dblclick or wheel");
        // The button is optional, so this test also runs on the initial value left in the step.
        if (s->button != "left" && s->button != "right" && s->button != "middle")
          return r_.Fail(where + " button is not left, right or middle");
        // A wheel step must give its delta, within the signed 16-bit range. The next check refuses
        // a delta on any other action instead of ignoring it.
        if (s->action == "wheel" && !r_.IntAs(v["delta"], where + " delta", -32768, 32767, &s->delta))
          return false;
        if (s->action != "wheel" && v.isMember("delta"))
          return r_.Fail(where + " has a delta but no wheel");
        return true;
      }
      case Step::Kind::kKey: {
        if (!r_.Keys(v, where, {"key", "vkey", "shift", "ctrl"}) ||
            !r_.Text(v["key"], where + " key", &s->action) ||
            !r_.IntAs(v["vkey"], where + " vkey", 1, 0xFFFF, &s->vkey) ||
            !r_.Bool(v["shift"], where + " shift", &s->shift) ||
            !r_.Bool(v["ctrl"], where + " ctrl", &s->ctrl))
          return false;
        if (s->action != "down" && s->action != "up" && s->action != "press" && s->action != "char")
          return r_.Fail(where + " key is not down, up, press or char");
        // The range above is wide enough for a 16-bit character, which only char may use; for the
        // other actions 255 is the last value allowed.
        if (s->action != "char" && s->vkey > 0xFF) return r_.Fail(where + " vkey is above 255");
        return true;
      }
      case Step::Kind::kPump: {
        const Json::Value& p = v["pump"];
        if (!r_.Keys(v, where, {"pump"}) ||
            !r_.Keys(p, where + " pump",
                     {"ms", "scripts", "notified", "painted", "callbacks", "timeout_ms"}))
          return false;
        // Counts the conditions that end the pump; timeout_ms is left out because it may accompany
        // any of them.
        int conditions = p.isMember("ms") + p.isMember("scripts") + p.isMember("notified") +
                         p.isMember("painted") + p.isMember("callbacks");
        if (conditions != 1)
          return r_.Fail(where + " pump needs one of ms, scripts, notified, painted and callbacks");
        if (p.isMember("callbacks") &&
            !r_.IntAs(p["callbacks"], where + " callbacks", 1, 1000000, &s->callbacks))
          return false;
        if (p.isMember("ms") && !r_.Int(p["ms"], where + " ms", 0, 3600000, &s->ms)) return false;
        if (p.isMember("scripts") && !r_.IntAs(p["scripts"], where + " scripts", 1, 1000000, &s->scripts))
          return false;
        if (p.isMember("notified") &&
            !r_.IntAs(p["notified"], where + " notified", 1, 1000000, &s->notified))
          return false;
        // The embed to be painted must still be alive at this step, so pumping for one destroyed
        // earlier is refused here.
        if (p.isMember("painted") && !Alive(p["painted"], where + " painted", &s->painted)) return false;
        if (p.isMember("timeout_ms") &&
            !r_.Int(p["timeout_ms"], where + " timeout_ms", 1, 3600000, &s->timeout_ms))
          return false;
        return true;
      }
      case Step::Kind::kClock: {
        const Json::Value& c = v["clock"];
        if (!r_.Keys(v, where, {"clock"})) return false;
        // The assignment sets the flag and returns true in one go. The word has to be handled
        // first, since a string would fail the key check below.
        if (c.isString() && c.asString() == "reset") return s->clock_reset = true;
        if (!r_.Keys(c, where + " clock", {"offset_ms", "scale"})) return false;
        s->has_offset = c.isMember("offset_ms");
        s->has_scale = c.isMember("scale");
        // Equal flags mean that both or neither were given, and either case is an error.
        if (s->has_offset == s->has_scale)
          return r_.Fail(where + " clock needs one of offset_ms and scale");
        // The offset may reach 365 days either way, 31,536,000,000 ms, which is beyond 32 bits;
        // hence the long long constants and the 64-bit reader.
        if (s->has_offset && !r_.Int(c["offset_ms"], where + " offset_ms", -86400000LL * 365,
                                     86400000LL * 365, &s->offset_ms))
          return false;
        if (s->has_scale) {
          // A scale of 0 is allowed, and so are fractions.
          if (!c["scale"].isNumeric() || c["scale"].asDouble() < 0 || c["scale"].asDouble() > 1e6)
            return r_.Fail(where + " scale is not a number from 0 to 1000000");
          s->scale = c["scale"].asDouble();
        }
        return true;
      }
      case Step::Kind::kResize:
        return r_.Keys(v, where, {"resize", "rect"}) && Alive(v["resize"], where, &s->embed) &&
               r_.Rect(v["rect"], where + " rect", &s->rect);
      case Step::Kind::kSnapshot: {
        if (!r_.Keys(v, where, {"snapshot", "file"}) ||
            !r_.Text(v["snapshot"], where + " snapshot", &s->embed))
          return false;
        // The whole page is stored as an empty embed name, which no embed can have because
        // ReadEmbed refuses it.
        if (s->embed == "page") {
          s->embed.clear();
        } else if (!alive_.count(s->embed)) {
          return r_.Fail(where + " names no embed alive then: \"" + s->embed + "\"");
        }
        // The default is set first and replaced only if a file is given: embed a writes a.png, the
        // page page.png.
        s->file = (s->embed.empty() ? "page" : s->embed) + ".png";
        if (!r_.Text(v["file"], where + " file", &s->file, false)) return false;
        // The default is checked too, so an embed whose id contains a slash needs an explicit file
        // name.
        if (!PlainPngName(s->file)) return r_.Fail(where + " file is not a plain name ending in .png");
        return true;
      }
      case Step::Kind::kDestroy:
        if (!r_.Keys(v, where, {"destroy"}) || !Alive(v["destroy"], where, &s->embed)) return false;
        // From here on, later steps that name this embed fail.
        alive_.erase(s->embed);
        return true;
      case Step::Kind::kLoad:
        // Recorded for ParsePage, which accepts a description without a plug-in only if some step
        // works with components.
        page_.components = true;
        return r_.Keys(v, where, {"load"}) && r_.Path(v["load"], where + " load", &s->library);
      case Step::Kind::kCreate: return Create(v, where, s);
      case Step::Kind::kInvoke: return Invoke(v, where, s);
      case Step::Kind::kRelease: {
        page_.components = true;
        // Live hands back the call table as well; a release needs only the name.
        const InterfaceTable* table;
        if (!r_.Keys(v, where, {"release"}) || !Live(v["release"], where, &s->object, &table))
          return false;
        // The name becomes free again, so a later create step may reuse it.
        objects_.erase(s->object);
        return true;
      }
    }
    return false;
  }

 private:
  // Stores the id even when the check fails, since the message quotes it.
  bool Alive(const Json::Value& v, const std::string& where, std::string* id) {
    if (!r_.Text(v, where + " embed", id)) return false;
    if (!alive_.count(*id)) return r_.Fail(where + " names no embed alive then: \"" + *id + "\"");
    return true;
  }
  bool Point(const Json::Value& v, const std::string& where, Step* s) {
    if (!v.isArray() || v.size() != 2) return r_.Fail(where + " at is not [x, y]");
    return r_.IntAs(v[0], where + " x", -kMaxCoordinate, kMaxCoordinate, &s->x) &&
           r_.IntAs(v[1], where + " y", -kMaxCoordinate, kMaxCoordinate, &s->y);
  }

  // Checks everything about the new object, then enters it under its name with its call table, so
  // that later invoke steps can be checked against the right interface.
  bool Create(const Json::Value& v, const std::string& where, Step* s) {
    page_.components = true;
    if (!r_.Keys(v, where, {"create", "contract", "interface", "outer"}) ||
        !r_.Text(v["create"], where + " create", &s->object) ||
        !r_.Text(v["contract"], where + " contract", &s->contract) ||
        !r_.Text(v["interface"], where + " interface", &s->interface_name) ||
        !r_.Bool(v["outer"], where + " outer", &s->outer))
      return false;
    if (s->object.empty()) return r_.Fail(where + " names no object");
    // Only living objects block a name; one that was released may be used again.
    if (objects_.count(s->object))
      return r_.Fail(where + " makes \"" + s->object + "\", which is alive already");
    if (s->contract.empty()) return r_.Fail(where + " has an empty contract id");
    // A contract without a leading @ is shorthand: the maker's domain and a slash go in front, so
    // name;1 becomes @, the domain, a slash and name;1.
    if (s->contract[0] != '@') s->contract = std::string("@") + xpcom::kMakerDomain + "/" + s->contract;
    const InterfaceTable* table = FindInterfaceTable(s->interface_name);
    if (!table) {
      // Lists the interfaces that have a table, with a comma between names but none before the
      // first.
      std::string known;
      for (const InterfaceTable& t : InterfaceTables()) known += (known.empty() ? "" : ", ") + t.name;
      return r_.Fail(where + " asks for " + s->interface_name +
                     ", which has no call table (known: " + known + ")");
    }
    // The table is checked before the object is entered, so Invoke only ever works from tables
    // that passed.
    std::string wrong = CheckTable(*table);
    if (!wrong.empty()) return r_.Fail("the call table of " + table->name + " is wrong: " + wrong);
    objects_[s->object] = table;
    return true;
  }

  // Checks a call against the interface the object was created with: the operation must be in its
  // table, and the arguments must match in number and kind.
  bool Invoke(const Json::Value& v, const std::string& where, Step* s) {
    page_.components = true;
    const InterfaceTable* table;
    if (!r_.Keys(v, where, {"invoke", "method", "args", "json"}) ||
        !Live(v["invoke"], where, &s->object, &table) ||
        !r_.Text(v["method"], where + " method", &s->method))
      return false;
    const Operation* op = table->Find(s->method);
    if (!op) return r_.Fail(where + ": " + table->name + " has no operation \"" + s->method + "\"");
    if (!v["args"].isNull()) s->args = v["args"];
    if (!s->args.isArray()) return r_.Fail(where + " args is not a list");
    // Splits the operation's kinds: the description supplies only in arguments, in their order,
    // while out arguments are just counted. An operation of in, out, in takes two arguments.
    std::vector<ArgKind> ins;
    int outs = 0;
    for (ArgKind k : op->kinds) {
      if (IsOut(k)) {
        ++outs;
      } else {
        ins.push_back(k);
      }
    }
    if (s->args.size() != ins.size())
      return r_.Fail(where + ": " + table->name + "::" + s->method + " takes " +
                     std::to_string(ins.size()) + " in arguments, not " + std::to_string(s->args.size()));
    // The counts are equal by now, so one index serves both lists.
    for (Json::ArrayIndex i = 0; i < ins.size(); ++i)
      if (!InArgument(s->args[i], ins[i], where + " argument " + std::to_string(i + 1))) return false;
    const Json::Value& json = v["json"];
    if (!json.isNull() && !json.isArray()) return r_.Fail(where + " json is not a list of out indexes");
    for (const Json::Value& j : json) {
      int index;
      // Indexes count out arguments only, from 0. With two outs, 0 and 1 are allowed; with none
      // the range is 0 to -1, so any index fails.
      if (!r_.IntAs(j, where + " json index", 0, outs - 1, &index)) return false;
      s->json_outs.push_back(index);
    }
    return true;
  }

  // An in argument of the kind's form.
  bool InArgument(const Json::Value& a, ArgKind kind, const std::string& where) {
    std::string text;
    switch (kind) {
      case ArgKind::kInUtf16:
      case ArgKind::kInUtf8: return r_.Text(a, where + " (" + KindName(kind) + ")", &text);
      // This kind accepts null as well as a string, unlike the two above.
      case ArgKind::kInText: return a.isNull() || r_.Text(a, where + " (in string)", &text);
      case ArgKind::kInInt32:
        // The type test refuses 5.0, which isInt alone would accept; isInt then refuses whole
        // numbers beyond 32 bits.
        if ((a.type() == Json::intValue || a.type() == Json::uintValue) && a.isInt()) return true;
        return r_.Fail(where + " (in long) is not a whole number within 32 bits");
      case ArgKind::kInBool:
        if (a.isBool()) return true;
        return r_.Fail(where + " (in boolean) is not true or false");
      case ArgKind::kInCallback:
        // Null stands for no callback; otherwise the argument is an object whose only key,
        // callback, holds a function name.
        if (a.isNull()) return true;
        if (!r_.Keys(a, where + " (in callback)", {"callback"}) ||
            !r_.Text(a["callback"], where + " callback", &text))
          return false;
        if (text.empty()) return r_.Fail(where + " names no page function");
        return true;
      default: return r_.Fail(where + " is an out argument");
    }
  }

  // A component object made by an earlier step and not released since.
  bool Live(const Json::Value& v, const std::string& where, std::string* name,
            const InterfaceTable** table) {
    // Like Alive, this stores the name before the lookup so that the message can quote it. The
    // table is set only on success.
    if (!r_.Text(v, where + " object", name)) return false;
    auto it = objects_.find(*name);
    if (it == objects_.end())
      return r_.Fail(where + " names no component object alive then: \"" + *name + "\"");
    *table = it->second;
    return true;
  }

  Reader& r_;
  PageDescription& page_;
  // Ids of the embeds not yet destroyed at the step being read.
  std::set<std::string> alive_;
  std::map<std::string, const InterfaceTable*> objects_;  // component objects alive at the step
};

}  // namespace

bool ParsePage(const std::string& json, const std::string& folder, PageDescription* page,
               std::string* error) {
  *page = PageDescription{};
  // Set after the reset above, which would otherwise clear it.
  page->folder = folder;
  Json::Value root;
  Json::CharReaderBuilder builder;
  // Strict parsing: a repeated key, text after the end, or a root that is neither object nor list
  // is an error. Without the first setting, a later duplicate would silently replace the earlier
  // value.
  builder["rejectDupKeys"] = true;
  builder["failIfExtra"] = true;
  builder["strictRoot"] = true;
  std::string parse_error;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(json.data(), json.data() + json.size(), &root, &parse_error)) {
    *error = "the description is not JSON: " + parse_error;
    return false;
  }
  Reader r(folder);
  std::string type;
  // A page of components only has neither plug-in nor embeds.
  const bool has_plugin = root.isObject() && (root.isMember("plugin") || root.isMember("embeds"));
  // The rest is read only if these basics hold. Inside, most errors do not stop the reading; they
  // are recorded in r, and the test at the end decides.
  if (r.Keys(root, "the description",
             {"address", "plugin", "type", "size", "environment", "embeds", "urls", "failures",
              "page_functions", "steps"}) &&
      r.Text(root["address"], "address", &page->address) &&
      (!has_plugin || r.Path(root["plugin"], "plugin", &page->plugin)) &&
      r.Text(root["type"], "type", &type, false)) {
    const Json::Value& env = root["environment"];
    if (!env.isNull() &&
        r.Keys(env, "environment", {"QOR_EXE_DIR", "QOR_MODULE_DIR", "QOR_SETTINGS_FILE"})) {
      for (const std::string& name : env.getMemberNames()) {
        std::string path;
        if (r.Path(env[name], "environment " + name, &path)) page->environment.emplace_back(name, path);
      }
    }
    const Json::Value& embeds = root["embeds"];
    if (has_plugin && (!embeds.isArray() || embeds.empty()))
      r.Fail("embeds is not a list of at least one embed");
    // Catches repeated ids, which would make a step's embed name ambiguous.
    std::set<std::string> ids;
    for (const Json::Value& v : embeds) {
      Embed e;
      if (!ReadEmbed(r, v, type, &e)) break;
      if (!ids.insert(e.id).second) r.Fail("two embeds are named \"" + e.id + "\"");
      // The page grows to the farthest right and bottom edges: an embed at [10, 20, 300, 200]
      // needs 310 by 220.
      page->width = std::max(page->width, e.rect.x + e.rect.width);
      page->height = std::max(page->height, e.rect.y + e.rect.height);
      page->embeds.push_back(std::move(e));
    }
    const Json::Value& size = root["size"];
    // A given size replaces the one worked out from the embeds. For a number out of range IntAs
    // has already recorded its message, so the general one below shows only when the list itself
    // has the wrong form.
    if (!size.isNull() && (!size.isArray() || size.size() != 2 ||
                           !r.IntAs(size[0], "size width", 1, kMaxSide, &page->width) ||
                           !r.IntAs(size[1], "size height", 1, kMaxSide, &page->height)))
      r.Fail("size is not [width, height] of 1 to 16384");
    // Needed for the size worked out from embeds, which may lie far outside the limit, up to
    // 116,384.
    page->width = std::clamp(page->width, 1, kMaxSide);
    page->height = std::clamp(page->height, 1, kMaxSide);
    const Json::Value& urls = root["urls"];
    if (!urls.isNull() && !urls.isObject()) r.Fail("urls is not an object of prefixes and folders");
    if (urls.isObject()) {
      for (const std::string& prefix : urls.getMemberNames()) {
        UrlRoute route{prefix, {}};
        if (prefix.empty() || !IsValidUtf8(prefix)) r.Fail("a url prefix is empty or not UTF-8");
        // A route is kept only if its folder was readable; a relative folder starts from the
        // description's own.
        if (r.Path(urls[prefix], "folder of \"" + prefix + "\"", &route.folder))
          page->routes.push_back(route);
      }
    }
    const Json::Value& failures = root["failures"];
    if (!failures.isNull() && !failures.isArray()) r.Fail("failures is not a list");
    for (const Json::Value& v : failures) {
      UrlFailure f;
      if (ReadFailure(r, v, &f)) page->failures.push_back(f);
    }
    const Json::Value& functions = root["page_functions"];
    if (!functions.isNull() && !functions.isObject()) r.Fail("page_functions is not an object");
    const Json::Value& steps = root["steps"];
    if (!steps.isNull() && !steps.isArray()) r.Fail("steps is not a list");
    StepReader step_reader(r, *page);
    // Stops at the first error, because later steps are judged by what earlier ones left alive.
    for (Json::ArrayIndex i = 0; r.ok() && i < steps.size(); ++i) {
      Step s;
      if (step_reader.Read(steps[i], i, &s)) page->steps.push_back(std::move(s));
    }
    // Asked after the steps, since only reading them sets components.
    if (r.ok() && !has_plugin && !page->components)
      r.Fail("the description has neither a plug-in with embeds nor a component step");
  }
  if (!r.ok()) {
    *error = r.error();
    return false;
  }
  return true;
}

// Reads the file and hands its bytes to ParsePage with the folder that relative paths in the
// description start from.
bool LoadPage(const std::string& path, PageDescription* page, std::string* error) {
  std::string bytes;
  if (!qor_platform::ReadWholeFile(qor_platform::Utf8ToGbk(path), &bytes, kMaxDescriptionBytes)) {
    *error = "cannot read the description " + path;
    return false;
  }
  // Made absolute first, so that the folder stays absolute too and the search for a slash below
  // always finds one.
  std::string full = path;
  if (full.empty() || full[0] != '/')
    full = qor_platform::GbkToUtf8(win::GetCurrentDirectory()) + "/" + full;
  size_t slash = full.rfind('/');
  // A file directly under the root has its slash at 0, where substr would give an empty folder;
  // /a/page.json gives /a.
  std::string folder = slash == 0 ? "/" : full.substr(0, slash);
  return ParsePage(bytes, folder, page, error);
}

}  // namespace sim_browser
