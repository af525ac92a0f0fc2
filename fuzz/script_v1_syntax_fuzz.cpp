// Script texts of the first script language, as the bytes of a script file:
// decoded by their mark, cut into tokens, and parsed with repairs; a tree
// from a clean parse is walked twice and must give the same visits; then
// the text, as GBK, is compiled whole (semantic check and instructions).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/code_page.h"
#include "script/calc/quiet_client.h"
#include "script/calc/rcode_cache.h"
#include "script/v1/compile/compiler_internal.h"
#include "script/v1/syntax/lexer_internal.h"
#include "script/v1/syntax/parser_internal.h"
#include "script/v1/syntax/tests/counting_visitor.h"

namespace {

using namespace qor_script_v1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;  // longer texts find nothing new and cost time
  static qor_script::QuietClient client;
  const std::u16string text =
      DecodeScriptFile(std::string_view(reinterpret_cast<const char*>(data), size));

  // The lexer alone ends, and gives End again after it.
  {
    BufferScript source(text);
    Lexer lexer(source);
    Token token;
    size_t count = 0;
    do {
      lexer.Next(token);
      // Every token but End and an empty raw text takes a unit.
      if (++count > 2 * text.size() + 4) abort();
      if (count % 7 == 3 && token.kind != TokenKind::End) lexer.BeginRawText();
    } while (token.kind != TokenKind::End);
    lexer.Next(token);
    if (token.kind != TokenKind::End) abort();
  }

  BufferScript source(text);
  ParseContext context;
  context.client = &client;
  std::shared_ptr<ParseTree> tree;
  const unsigned errors = Parser().Parse(source, context, tree);
  if (errors == 0) {
    if (!dynamic_cast<Instructions*>(tree.get())) abort();
    qor_script_v1_test::CountingVisitor first;
    qor_script_v1_test::CountingVisitor second;
    WalkTree(*tree, first);
    WalkTree(*tree, second);
    if (first.visits != second.visits || tree->self_count != 0) abort();
  }

  static qor_calculate::IRCodeCache cache;
  const std::string gbk = qor_platform::Utf16ToGbk(text);
  const std::vector<std::u16string> names{u"a", u"b"};
  Compiler compiler(names, &cache, nullptr, &client, 1);
  if (qor_calculate::IRCode* entry = compiler.CompileBuffer(gbk.c_str())) entry->Release();
  cache.Clear();
  return 0;
}
