/*
 * Casts the untyped environment pointer of generated code back to Environment and passes the call
 * on. Results go straight to the environment or, between SeriesBegin and SeriesEnd, into the
 * section that stores them when it ends. Descriptions count only in the first run and are turned
 * into the environment's own records before they are kept.
 */
#include "formula/runtime/entry_points.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "formula/runtime/environment.h"
#include "formula/runtime/series_section_internal.h"

using qor_formula::Environment;

namespace {

Environment* Env(void* env) { return static_cast<Environment*>(env); }

}  // namespace

void Output(void* env, const MemBlock* data, const char* name) {
  if (!name) return;
  qor_formula::SeriesSection& section = Env(env)->GetSeriesSection();
  // The open section may still have to compute this block, so it holds the output back until
  // SeriesEnd or SeriesFinish.
  if (section.open()) {
    section.DeferOutput(data, name);
    return;
  }
  Env(env)->SetOutput(name, data);
}

void SeriesBegin(void* env, int keep) { Env(env)->GetSeriesSection().Begin(*Env(env), keep != 0); }

void SeriesEnd(void* env, int keep) { Env(env)->GetSeriesSection().End(*Env(env), keep != 0, false); }

void SeriesFinish(void* env, int keep) { Env(env)->GetSeriesSection().End(*Env(env), keep != 0, true); }

MemBlock* AllocSeriesMem(void* env, int count) { return Env(env)->GetSeriesSection().Alloc(count); }

bool IsRegistered(void* env) { return !Env(env)->IsFirstRun(); }

int Cancelled(void* env) { return Env(env)->IsCancelled() ? 1 : 0; }

void RegistLuaName(void* env, const char* name) {
  if (!name || !Env(env)->IsFirstRun()) return;
  Env(env)->SetCurIndiname(name);
}

void RegistOutputInfo(void* env, const OutputInfo* info) {
  if (!info || !Env(env)->IsFirstRun()) return;
  // Copied field by field: the script's record carries no values of ours.
  OutputInfo copy = *info;
  copy.block = nullptr;
  copy.offset = 0;
  Env(env)->PreSaveOutputinfo(copy);
}

void RegistDrawInfo(void* env, int drawkey, const void* head) {
  if (!head || !Env(env)->IsFirstRun()) return;
  int32_t words[8];
  // Reads exactly 32 bytes, so head must have that many; memcpy works for any alignment. The rest
  // of info, such as its texts and points, stays empty.
  std::memcpy(words, head, sizeof words);
  _DrawInfo info{};
  info.type = words[0];
  info.width = words[1];
  info.attrib = words[2];
  info.lastcalc = words[3];
  info.color = words[4];
  info.linetype = words[5];
  info.linestyle = words[6];
  info.placement = words[7];
  Env(env)->PreSaveDrawInfo(drawkey, info);
}

void RegistApis(void* env, int count, ...) {
  if (!Env(env)->IsFirstRun()) return;
  std::vector<std::string> names;
  va_list args;
  va_start(args, count);
  // Callers must pass at least count pointers, as va_arg cannot tell where they end.
  for (int i = 0; i < count; ++i) {
    const char* name = va_arg(args, const char*);
    names.push_back(name ? name : "");
  }
  va_end(args);
  Env(env)->PreSaveApis(std::move(names));
}
