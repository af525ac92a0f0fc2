/*
 * Turns a script text or file into a reference-counted cache entry around its Code. CompileBuffer
 * and CompileFile take the same path: make the key, try Cached, otherwise read the source, run
 * Compile and hand the Code to Store. Compile parses, then checks, then generates from the same
 * tree, so generation starts only after a check without errors. Each return after CompileBegin is
 * preceded by one CompileEnd, sent by Store itself once that is reached.
 */
#include "script/v1/compile/compiler_internal.h"

#include <memory>
#include <new>

#include "base/runtime/critical_section.h"
#include "script/calc/client.h"
#include "script/v1/compile/ir_builder_internal.h"
#include "script/v1/compile/sematic_internal.h"
#include "script/v1/syntax/parser_internal.h"
#include "script/v1/value/text_convert.h"

namespace qor_script_v1 {

std::string Compiler::Key(const char* prefix, const char* source) const {
  std::string key = prefix;
  key += source;
  // The source is a C string and holds no zero byte, so text x with names A and B cannot share a
  // key with text xA and name B.
  for (const std::u16string& name : argument_names_) {
    key += '\0';
    key += UtfToAnsi(name);
  }
  return key;
}

qor_calculate::IRCode* Compiler::Cached(const std::string& key) {
  if (!cache_) return nullptr;
  // Held for the lookup only, not for the compile: two threads that miss the same key at once each
  // compile it.
  qor_base::AutoLock hold(cache_->Lock());
  qor_calculate::IRCode* found = cache_->Find(key);
  if (!found || found->kind() != qor_calculate::kCodeScriptV1) return nullptr;
  if (found->IsModified()) {
    cache_->Remove(key);
    return nullptr;
  }
  // The count goes up before the lock is given up; otherwise another thread could remove the entry
  // and free it while it is being returned.
  found->AddRef();
  return found;
}

// Takes over code in either case: it passes to the entry, or is deleted here if the entry cannot
// be made.
qor_calculate::IRCode* Compiler::Store(const std::string& key, Code* code, const char* path,
                                       uint64_t last_write) {
  qor_calculate::IRCode* entry = nullptr;
  try {
    entry = new qor_calculate::IRCode(qor_calculate::kCodeScriptV1, code, path, last_write);
  } catch (...) {
    delete code;
    if (client_) client_->CompileEnd(task_id_, false);
    return nullptr;
  }
  // Taken before Add lets other threads find the entry, so the caller's reference is there from
  // the start.
  entry->AddRef();
  if (cache_) cache_->Add(key, entry);
  if (client_) client_->CompileEnd(task_id_, true);
  return entry;
}

qor_calculate::IRCode* Compiler::CompileBuffer(const char* text) {
  if (client_) client_->CompileBegin(task_id_, nullptr);
  if (!text) text = "";
  const std::string key = Key("B:", text);
  if (qor_calculate::IRCode* hit = Cached(key)) {
    if (client_) {
      client_->Output(task_id_, "No change", -1, -1);
      client_->CompileEnd(task_id_, true);
    }
    return hit;
  }
  // Must last through Compile, as source is given its characters by pointer.
  const AnsiToUtf wide(text);
  BufferScript source(static_cast<const char16_t*>(wide), wide.Len());
  Code* code = Compile(source);
  if (!code) {
    if (client_) client_->CompileEnd(task_id_, false);
    return nullptr;
  }
  return Store(key, code, nullptr, 0);
}

qor_calculate::IRCode* Compiler::CompileFile(const char* path) {
  if (client_) client_->CompileBegin(task_id_, path);
  if (!path) {
    if (client_) {
      client_->Output(task_id_, "Argument invalid", -1, -1);
      client_->CompileEnd(task_id_, false);
    }
    return nullptr;
  }
  const std::string key = Key("F:", path);
  if (qor_calculate::IRCode* hit = Cached(key)) {
    if (client_) {
      client_->Output(task_id_, "No change", -1, -1);
      client_->CompileEnd(task_id_, true);
    }
    return hit;
  }
  // Read before the file, so a change made while it compiles is seen.
  const uint64_t last_write = qor_calculate::IRCode::QueryLastWrite(path);
  FileScript source;
  if (!source.Open(path)) {
    if (client_) client_->CompileEnd(task_id_, false);
    return nullptr;
  }
  Code* code = Compile(source);
  if (!code) {
    if (client_) client_->CompileEnd(task_id_, false);
    return nullptr;
  }
  return Store(key, code, path, last_write);
}

Code* Compiler::Compile(SourceCode& source) {
  std::unique_ptr<Code> code(new Code);
  code->SetArgumentCount(argument_names_.size());
  ParseContext context;
  context.factory = factory_;
  context.client = client_;
  context.task_id = task_id_;
  std::shared_ptr<ParseTree> tree;
  if (Parser().Parse(source, context, tree) != 0) return nullptr;
  // A parse can succeed without a tree; the Code then has its argument count and an empty
  // instruction list.
  if (!tree) return code.release();
  SymbolTable symbols(code.get(), factory_);
  symbols.AddArguments(argument_names_);
  Sematic check(symbols, client_, task_id_, factory_);
  // This walk must come before the builder, which relies on the same symbol table: Prologue needs
  // the final number of locals.
  WalkTree(*tree, check);
  if (check.Errors() != 0) return nullptr;
  IRBuilder builder(symbols, code->GetIRList());
  builder.Prologue();
  WalkTree(*tree, builder);
  builder.Epilogue();
  return code.release();
}

}  // namespace qor_script_v1
