/*
 * Runs the stages from source bytes to a Module in a fixed order, stopping at the first stage that
 * fails.
 */
#include "platform/text/code_page.h"
#include "script/v2/build_internal.h"
#include "script/v2/check_internal.h"
#include "script/v2/compile_internal.h"
#include "script/v2/lexer_internal.h"
#include "script/v2/parser_internal.h"

namespace qor_script_v2 {

std::string SourceToGbk(std::string_view bytes) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  // substr clips at the end, so a text shorter than three bytes compares unequal and is copied as
  // it is.
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark)
    return qor_platform::Utf8ToGbk(bytes.substr(kUtf8Mark.size()));
  return std::string(bytes);
}

std::unique_ptr<Module> CompileModule(std::string_view source, const std::string& name,
                                      Diagnostics* diagnostics) {
  // Tested on the raw bytes before conversion: 8388608 bytes pass, one more is refused.
  if (source.size() > kMaxSourceBytes) {
    diagnostics->push_back(Diagnostic{"脚本太长", 1, 1});
    return nullptr;
  }
  const std::string text = SourceToGbk(source);
  std::vector<Token> tokens;
  if (!Lex(text, &tokens, diagnostics)) return nullptr;
  ModuleSyntax syntax;
  if (!Parse(tokens, &syntax, diagnostics)) return nullptr;
  Analysis analysis;
  if (!Check(syntax, &analysis, diagnostics)) return nullptr;
  auto module = std::make_unique<Module>();
  Build(syntax, analysis, name, module.get());
  return module;
}

}  // namespace qor_script_v2
