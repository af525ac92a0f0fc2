// The framer's error codes, in one table: every negative result of the
// spdy:: functions is one of these. Session::Recv and the submit functions
// return them; the session callbacks that report a refused frame pass them.
#pragma once

#include "qor_platform_export.h"

namespace spdy {

enum Error : int {
  kErrInvalidArgument = -501,       // a submit's arguments are out of range
  kErrZlib = -502,                  // a name/value block did not inflate or deflate
  kErrUnsupportedVersion = -503,    // a version other than 2 or 3, asked for or received
  kErrWouldBlock = -504,            // (send callback) no room for bytes now; Send stops and keeps them
  kErrProtocol = -505,              // the peer broke the protocol; the session is over
  kErrInvalidFrame = -506,          // a control frame of the wrong length for its type
  kErrStreamIdNotAvailable = -509,  // the side's stream ids are used up
  kErrStreamShutWr = -512,          // this side has already sent FIN on the stream
  kErrInvalidStreamId = -513,       // no open stream has this id
  kErrInvalidStreamState = -514,    // the frame is not allowed in the stream's state
  kErrSynStreamNotAllowed = -516,   // no new stream after GOAWAY
  kErrGoawayAlreadySent = -517,     // GOAWAY has already been submitted
  kErrInvalidHeaderBlock = -518,    // a name/value block is malformed or too large
  kErrFlowControl = -519,           // the peer sent more than the stream's window
  kErrFrameTooLarge = -520,         // a frame longer than this framer takes
  kErrRefusedStream = -521,         // a peer's stream beyond this side's MAX_CONCURRENT_STREAMS
  kErrNoMem = -901,                 // out of memory
  kErrCallbackFailure = -902,       // the send callback failed; the session is over
};

// A short English text for an error code above, "unknown error" for others.
QOR_PLATFORM_API const char* ErrorText(int error);

// True for the codes that end a session when Recv or Send returns them:
// every code but kErrWouldBlock. (Out of memory ends it too: a zlib stream
// stopped half-way through a block cannot be rolled back.)
QOR_PLATFORM_API bool IsFatal(int error);

}  // namespace spdy
