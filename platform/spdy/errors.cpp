/*
 * Turns the framer's error codes into short English texts and separates the codes that end a
 * session's work from the one that only asks for a later retry. Both functions are pure lookups
 * with no shared state.
 */
#include "platform/spdy/errors.h"

namespace spdy {

// Returns string literals, so the caller must not free them and may keep the pointer. A code
// without a case gives "unknown error", never null.
const char* ErrorText(int error) {
  switch (error) {
    case kErrInvalidArgument: return "invalid argument";
    case kErrZlib: return "name/value block compression failed";
    case kErrUnsupportedVersion: return "unsupported SPDY version";
    case kErrWouldBlock: return "operation would block";
    case kErrProtocol: return "protocol error";
    case kErrInvalidFrame: return "invalid frame length";
    case kErrStreamIdNotAvailable: return "stream ids exhausted";
    case kErrStreamShutWr: return "stream already half-closed by this side";
    case kErrInvalidStreamId: return "invalid stream id";
    case kErrInvalidStreamState: return "invalid stream state";
    case kErrSynStreamNotAllowed: return "new streams not allowed after GOAWAY";
    case kErrGoawayAlreadySent: return "GOAWAY already sent";
    case kErrInvalidHeaderBlock: return "invalid name/value block";
    case kErrFlowControl: return "flow control window exceeded";
    case kErrFrameTooLarge: return "frame too large";
    case kErrRefusedStream: return "too many concurrent streams";
    case kErrNoMem: return "out of memory";
    case kErrCallbackFailure: return "send callback failed";
    default: return "unknown error";
  }
}

// Zero and positive values count as success, so a byte count can be passed in directly.
bool IsFatal(int error) { return error < 0 && error != kErrWouldBlock; }

}  // namespace spdy
