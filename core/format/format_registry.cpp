// The registry of column format functions by name and the default function
// of each column meaning.
#include <map>
#include <memory>
#include <string>

#include "core/format/column_format_internal.h"

namespace qor_core {
namespace {

// Makes a new parameter object on each call, so two callers do not share one.
std::unique_ptr<CFuncParam> MakeString() { return std::make_unique<CFuncParam_String>(); }
std::unique_ptr<CFuncParam> MakeDirectory() { return std::make_unique<CFuncParam_Directory>(); }

// An entry with a single value leaves factory at its null default. Names may share a function:
// cfmt_minprice and cfmt_tickprice run cfmt_price, and cfmt_ticktime runs cfmt_time with the same
// parameter type. A new function can be found by name only once it has an entry here; if a name is
// repeated, the first entry wins.
const std::map<std::string, FormatFuncEntry>& Registry() {
  // Built once, on first use, under the compiler's lock.
  static const std::map<std::string, FormatFuncEntry> registry = {
      {"cfmt_raw", {cfmt_raw}},
      {"cfmt_obj", {cfmt_obj}},
      {"cfmt_time", {cfmt_time, MakeString}},
      {"cfmt_price", {cfmt_price}},
      {"cfmt_minprice", {cfmt_price}},
      {"cfmt_tickprice", {cfmt_price}},
      {"cfmt_updn", {cfmt_updn}},
      {"cfmt_updnratio", {cfmt_updnratio}},
      {"cfmt_updnrat", {cfmt_updnrat}},
      {"cfmt_exchange", {cfmt_exchange}},
      {"cfmt_exratio", {cfmt_exratio}},
      {"cfmt_volume", {cfmt_volume}},
      {"cfmt_inner", {cfmt_inner}},
      {"cfmt_outter", {cfmt_outter}},
      {"cfmt_amount", {cfmt_amount}},
      {"cfmt_allvalue", {cfmt_allvalue}},
      {"cfmt_floatvalue", {cfmt_floatvalue}},
      {"cfmt_nowvol", {cfmt_nowvol}},
      {"cfmt_tickcount", {cfmt_tickcount}},
      {"cfmt_industry", {cfmt_industry}},
      {"cfmt_updnspeed", {cfmt_updnspeed}},
      {"cfmt_updnspeedrat", {cfmt_updnspeedrat}},
      {"cfmt_hilowratio", {cfmt_hilowratio}},
      {"cfmt_hilowrat", {cfmt_hilowrat}},
      {"cfmt_volratio", {cfmt_volratio}},
      {"cfmt_propri", {cfmt_propri}},
      {"cfmt_prirev", {cfmt_prirev}},
      {"cfmt_wantratio", {cfmt_wantratio}},
      {"cfmt_wantrat", {cfmt_wantrat}},
      {"cfmt_wantdiff", {cfmt_wantdiff}},
      {"cfmt_histbuysell", {cfmt_histbuysell}},
      {"cfmt_url", {cfmt_url}},
      {"cfmt_directory", {cfmt_directory, MakeDirectory}},
      {"cfmt_volpertick", {cfmt_volpertick}},
      {"cfmt_mintime", {cfmt_mintime}},
      {"cfmt_sectime", {cfmt_sectime}},
      {"cfmt_ticktime", {cfmt_time, MakeString}},
      {"cfmt_minvolume", {cfmt_minvolume}},
      {"cfmt_mintick", {cfmt_mintick}},
      {"cfmt_tickvolume", {cfmt_tickvolume}},
      {"cfmt_default_volume", {cfmt_default_volume, MakeDirectory}},
  };
  return registry;
}

}  // namespace

// The pointer leads into the registry, which does not change once built, so it stays good between
// calls and the caller must not free it. The name must match exactly, including case.
const FormatFuncEntry* FindFormatFunc(const std::string& name) {
  const auto& registry = Registry();
  const auto it = registry.find(name);
  return it == registry.end() ? nullptr : &it->second;
}

// The meaning is the index into kDefaults, so the array's order matters: 3 gives cfmt_price, 21
// cfmt_raw and 25 cfmt_default_volume. A function inserted in the middle would shift the later
// meanings; one added at the end also needs the bound of 26 raised. Only the function is returned:
// meaning 2 gives cfmt_time without the factory that the registry pairs with it.
FormatFunc DefaultFormatFunc(int meaning) {
  // clang-format off
  static const FormatFunc kDefaults[] = {
      cfmt_raw, cfmt_obj, cfmt_time, cfmt_price, cfmt_volume, cfmt_nowvol, cfmt_inner, cfmt_outter,
      cfmt_amount, cfmt_tickcount, cfmt_updn, cfmt_updnratio, cfmt_exchange, cfmt_industry,
      cfmt_updnspeed, cfmt_hilowratio, cfmt_volratio, cfmt_allvalue, cfmt_floatvalue, cfmt_propri,
      cfmt_prirev, cfmt_raw, cfmt_wantratio, cfmt_wantdiff, cfmt_histbuysell, cfmt_default_volume};
  // clang-format on
  return meaning >= 0 && meaning < 26 ? kDefaults[meaning] : cfmt_raw;
}

}  // namespace qor_core
