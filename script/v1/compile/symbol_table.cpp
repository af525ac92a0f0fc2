/*
 * Resolves the names of one compile into what stands for them later: stack indices for variables,
 * pool handles for built-ins and indicators. AddArguments has to run before the first
 * DeclareVariable, because a local's index starts from the argument count. Callables are looked up
 * lazily and their handles cached here, while the objects are registered in the Code's pool. All
 * maps are keyed by the LowerName form.
 */
#include "script/v1/compile/symbol_table_internal.h"

#include "core/value/value.h"
#include "script/calc/client.h"
#include "script/v1/value/text_convert.h"

namespace qor_script_v1 {

std::u16string LowerName(std::u16string_view name) {
  std::u16string lower(name);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower;
}

void SymbolTable::AddArguments(const std::vector<std::u16string>& names) {
  argument_count_ = names.size();
  // Walks from the last name, and emplace keeps what is already there. For a, b, a the last a gets
  // 0, b gets 1 and the first a is dropped, while argument_count_ stays 3.
  for (size_t i = names.size(); i-- > 0;) {
    arguments_.emplace(LowerName(names[i]), static_cast<int>(names.size() - 1 - i));
  }
}

int SymbolTable::FindVariable(std::u16string_view name) const {
  const std::u16string lower = LowerName(name);
  auto local = locals_.find(lower);
  if (local != locals_.end()) return local->second;
  auto argument = arguments_.find(lower);
  return argument != arguments_.end() ? argument->second : -1;
}

int SymbolTable::DeclareVariable(std::u16string_view name) {
  const int found = FindVariable(name);
  if (found != -1) return found;
  // With two arguments the first local gets 2 and the next 3; the size must be read before the
  // emplace.
  const int index = static_cast<int>(argument_count_ + locals_.size());
  locals_.emplace(LowerName(name), index);
  return index;
}

bool SymbolTable::BindBuiltin(std::u16string_view name, const std::u16string* domain, uint32_t* handle) {
  const std::u16string lower = LowerName(name);
  // A call without a domain shares the entry of an explicit System:: call.
  const std::u16string domain_name = domain ? LowerName(*domain) : std::u16string(u"system");
  auto entry = domains_.find(domain_name);
  if (entry == domains_.end()) {
    std::unique_ptr<Domain> made = DomainFactory::Create(domain_name);
    if (!made) return false;
    entry =
        domains_.emplace(domain_name, DomainEntry{std::shared_ptr<Domain>(std::move(made)), {}}).first;
  }
  auto known = entry->second.builtins.find(lower);
  if (known == entry->second.builtins.end()) {
    std::shared_ptr<API> api = entry->second.domain->CreateAPI(lower);
    if (!api) return false;
    api->InitAPI();
    // The lower-case forms are stored, so a run-time message names system::comparematrix however
    // the script wrote it.
    api->SetName(lower.c_str());
    api->SetDomain(domain_name.c_str());
    known = entry->second.builtins.emplace(lower, code_->MutableObjects().RegistAPI(api)).first;
  }
  // A refused registration is cached too, so later uses fail here without creating the built-in
  // again.
  if (known->second == ObjectPool::kNoHandle) return false;
  *handle = known->second;
  return true;
}

bool SymbolTable::BindIndicator(std::u16string_view name, uint32_t* handle) {
  const std::u16string lower = LowerName(name);
  auto known = indicators_.find(lower);
  // Unlike a built-in, an indicator cached as kNoHandle is asked for again.
  if (known != indicators_.end() && known->second != ObjectPool::kNoHandle) {
    *handle = known->second;
    return true;
  }
  if (!factory_) return false;
  qor_value::IIndicator* found = factory_->FindIndicator(UtfToAnsi(std::u16string(name)));
  if (!found) return false;
  const uint32_t registered = code_->MutableObjects().RegistIndicator(HoldIndicator(found));
  indicators_[lower] = registered;
  if (registered == ObjectPool::kNoHandle) return false;
  *handle = registered;
  return true;
}

int SymbolTable::Bind(std::u16string_view name, uint32_t kinds, uint32_t* handle,
                      const std::u16string* domain) {
  int matches = 0;
  // Both lookups run even if the first succeeds; the count of 2 is how a caller learns that a name
  // is ambiguous.
  if ((kinds & kBuiltins) && BindBuiltin(name, domain, handle)) ++matches;
  if ((kinds & kIndicators) && !domain && BindIndicator(name, handle)) ++matches;
  return matches;
}

void SymbolTable::AddIndicator(const std::shared_ptr<qor_value::IIndicator>& indicator,
                               std::u16string_view name) {
  if (!indicator) return;
  // Replaces an existing entry, so the caller has to rule out a known name first.
  indicators_[LowerName(name)] = code_->MutableObjects().RegistIndicator(indicator);
}

}  // namespace qor_script_v1
