// The check of a value before it is spliced into a request string or a
// request template. The request grammar has no escape, so a value that holds
// one of its characters would change the request it goes into: "&" separates
// segments, "=" keys from values, ";" where items, "<", ">" and "=" are its
// operators, "?" ends the path of the path form; "{" and "}" mark template
// placeholders; "'", "(", ")" and "\" delimit the server-side script call
// that info items write ("script=F('...');"); control bytes end C texts and
// split log lines.
//
// Those characters count only outside a GBK double-byte character: a trail
// byte may be "\", "{" or "}" without being that character, so GBK block and
// indicator names pass; "," passes, so code lists do. A value that is not
// well-formed GBK (a lead byte without its trail byte, the byte 0xFF) is
// refused too.
//
// A refused value sends nothing and changes nothing; the caller logs where it
// came from. Each use keeps its own length rule. Pure; any thread.
#pragma once

#include <string_view>

#include "qor_base_export.h"

namespace qor_base {

// True when the value may go into a request as it stands.
QOR_BASE_API bool IsSafeRequestValue(std::string_view value);

}  // namespace qor_base
