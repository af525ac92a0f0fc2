/*
 * Passes each call on to the platform lock; every successful entry needs its own Leave.
 */
#include "base/runtime/critical_section.h"

namespace qor_base {

CriticalSection::CriticalSection() : cs_(4000) {}
CriticalSection::~CriticalSection() = default;

void CriticalSection::Enter() { cs_.Enter(); }
void CriticalSection::Leave() { cs_.Leave(); }
bool CriticalSection::TryEnter() { return cs_.TryEnter(); }

}  // namespace qor_base
