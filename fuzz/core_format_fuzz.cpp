// Tables as quote servers send them, formatted by FormatTable under a fixed
// rule set. Input: a mode byte (bit 0: base tables from a format context,
// bit 1: column meanings from the next 16 bytes), those 16 bytes, then the
// table buffer. Every text of the output is read back.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/table/table.h"
#include "core/format/cfg_rule_api.h"
#include "core/format/format_context.h"
#include "core/format/format_table.h"
#include "fuzz/fuzz_scratch.h"

namespace {

// Each rule gives the columns of a name's first letter one function.
const char* const kFunctions[] = {
    "cfmt_raw",       "cfmt_obj",        "cfmt_time",          "cfmt_price",       "cfmt_updn",
    "cfmt_updnrat",   "cfmt_exchange",   "cfmt_volume",        "cfmt_amount",      "cfmt_nowvol",
    "cfmt_tickcount", "cfmt_industry",   "cfmt_updnspeed",     "cfmt_hilowrat",    "cfmt_volratio",
    "cfmt_propri",    "cfmt_wantrat",    "cfmt_wantdiff",      "cfmt_histbuysell", "cfmt_url",
    "cfmt_directory", "cfmt_volpertick", "cfmt_mintime",       "cfmt_sectime",     "cfmt_minvolume",
    "cfmt_mintick",   "cfmt_tickvolume", "cfmt_default_volume"};

// Builds one rule per entry of kFunctions, 28 in all, before the hidden one: indexes 0 to 25 take
// the lower-case letters, 26 the capitals A to M and 27 the capitals N to Z. Index 3, for example,
// pairs the pattern "d.*" with cfmt_price.
std::string RuleFile() {
  std::string rules = "<rules target=\"\">";
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (size_t i = 0; i < letters.size() + 2 && i < sizeof kFunctions / sizeof *kFunctions; ++i) {
    const std::string pattern = i < letters.size() ? letters.substr(i, 1) + ".*"
                                : i == 26          ? "[A-M].*"
                                                   : "[N-Z].*";
    rules += "<rule id=\"r" + std::to_string(i) + "\"><conditions><condition>matchtype=col</condition>";
    rules += "<condition>colname=" + pattern + "</condition></conditions><actions>";
    rules += std::string("<action type=\"fmt_func\">") + kFunctions[i] + "</action>";
    // Indexes 0, 5, 10, 15, 20 and 25 also ask for a new name, so the rules for a, f, k, p, u and
    // z carry n0, n5 and so on up to n25.
    if (i % 5 == 0) rules += "<action type=\"new_name\">n" + std::to_string(i) + "</action>";
    rules +=
        "<action "
        "type=\"func_param\">{\"per\":\"w\",\"digitfix\":\"1\",\"sc\":\"TEXT\",\"prefix\":\"p\"}</"
        "action>";
    rules += "</actions></rule>";
  }
  // No pattern above begins with an underscore; this rule covers names that do, and sets
  // need_format to 0.
  rules +=
      "<rule id=\"hidden\"><conditions><condition>matchtype=col</condition>"
      "<condition>colname=_.*</condition></conditions><actions><action type=\"need_format\">0</action>"
      "</actions></rule></rules>";
  return rules;
}

// The static initialiser runs once, on the first input, and later inputs share its result. Both
// rule files have to be on disk before InitCfgRules is given their folder.
qor_core::CFormatContext* Context() {
  static qor_core::CFormatContext* context = [] {
    // Kept to the end, as the process-wide context is.
    qor_core::CFormatContext& made = *new qor_core::CFormatContext();
    const std::string folder = FuzzScratchFolder();
    mkdir((folder + "/DataFormat").c_str(), 0700);
    const std::string targets = "<targets/>";
    WriteFuzzFile(folder + "/rule_targets.xml", reinterpret_cast<const uint8_t*>(targets.data()),
                  targets.size());
    const std::string rules = RuleFile();
    WriteFuzzFile(folder + "/DataFormat/fuzz.xml", reinterpret_cast<const uint8_t*>(rules.data()),
                  rules.size());
    qor_core::InitCfgRules(("folder=" + folder).c_str());
    table_t* info = table_create("pricedigit:i;attrib:i;volunit:i", 1, "objinfo");
    table_set_int(info, 0, 0, 3);
    table_set_int(info, 0, 1, 0x8001);
    table_set_int(info, 0, 2, 100);
    // The keys SH600000 and HK must stay the same as in the request text passed to FormatTable
    // below, which names them as obj, market and data.
    made.SetTable(0, "SH600000", info);
    table_destory(info);
    table_t* market = table_create("marketlable:i;market:8c", 1, "market");
    table_set_int(market, 0, 0, 19272);
    made.SetTable(1, "HK", market);
    table_destory(market);
    table_t* quote = table_create("lastclose:f;new:f;attrib:i", 1, "quote");
    table_set_float(quote, 0, 0, 10.0f);
    table_set_float(quote, 0, 1, 10.5f);
    made.SetTable(2, "SH600000", quote);
    table_destory(quote);
    table_t* finance = table_create("repdate:i", 1, "finance");
    table_set_int(finance, 0, 0, 20240331);
    made.SetTable(3, "SH600000", finance);
    table_destory(finance);
    return &made;
  }();
  return context;
}

// Goes down into nested tables (column type 8) by recursion; a cell without a table ends that
// branch at the null test.
void ReadBack(table_t* out) {
  if (!out) return;
  for (int row = 0; row < table_rows(out); ++row) {
    for (int col = 0; col < table_cols(out); ++col) {
      if (table_col_type(out, col) == 8) {
        ReadBack(table_get_table(out, row, col));
        continue;
      }
      // Texts of a cell are numbered from 0; the first null ends them, and 40 caps the count.
      for (int n = 0; n < 40; ++n) {
        const char* text = qor_core::GetFormattedStr(out, row, col, n);
        if (!text) break;
        // Taking the length reads the text up to its terminator, and the volatile store keeps the
        // compiler from dropping that read.
        volatile size_t length = std::strlen(text);
        (void)length;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor_core::CFormatContext* context = Context();
  // The table starts at byte 17 in every mode, so the 16 bytes are skipped even when bit 1 is
  // clear.
  if (size < 17) return 0;
  const uint8_t mode = data[0];
  table_t* table = table_frombuff(data + 17, static_cast<int>(size - 17));
  if (!table) return 0;
  if (mode & 2) {
    // The remainder keeps the value within 0 to 26: a byte of 200 gives 11. Columns from the
    // seventeenth on are left alone, as there are only 16 bytes to draw on.
    for (int col = 0; col < table_cols(table) && col < 16; ++col)
      table_col_setkv_value(table, col, 2, data[1 + col] % 27);
  }
  table_t* out = nullptr;
  const bool with_context = mode & 1;
  // The request text and the context are given together or not at all. The output is read and
  // released only on a return of 0.
  if (qor_core::FormatTable(table, "fuzz",
                            with_context ? "obj=SH600000;market=HK;data=SH600000" : nullptr, &out,
                            with_context ? context : nullptr) == 0) {
    ReadBack(out);
    table_destory(out);
  }
  table_destory(table);
  return 0;
}
