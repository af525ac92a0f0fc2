// The record of every answer feedhub gives a caller, handed to the caller's
// DSResponseCallback. Its layout is shared by every module that calls
// feedhub: four 32-bit words and the table pointer, in this order.
#pragma once

#include <cstdint>

#include "base/table/table.h"
#include "feedhub_export.h"

// type
constexpr int32_t DSR_TYPE_REQUEST = 0;     // a response to one request
constexpr int32_t DSR_TYPE_GROUP = 2;       // the result of a request group
constexpr int32_t DSR_TYPE_EXCEPTION = -1;  // an error answer (any negative type is one)
constexpr int32_t DSR_TYPE_ROOT_UP = 3;     // the root proxy is logged in
constexpr int32_t DSR_TYPE_ROOT_DOWN = -2;  // the root proxy lost or failed its connection
// flags
constexpr uint32_t DSR_FLAG_SERVER = 1;  // the data came from the server
constexpr uint32_t DSR_FLAG_LAST = 2;    // nothing further follows for this request
constexpr uint32_t DSR_FLAG_CLEAR = 4;   // earlier data for this request is void

// Owns `data`: destroyed with the record, cloned on copy, exchanged by swap.
// A record that reaches a callback always has a table. The callee may read
// and change the record during the call and take the table with swap; it
// keeps no pointer to either after returning.
struct FEEDHUB_API DSResponse {
  int32_t type;
  int32_t id;      // request id (type 0 and exceptions), group id (2), proxy id (3, -2)
  int32_t count;   // response number, 1 for the first; 0 in root notices
  uint32_t flags;  // DSR_FLAG_*
  table_t* data;   // the result table, or null

  // All five fields zero.
  DSResponse();
  // The four words, and a clone of the source's table (null without one).
  DSResponse(const DSResponse& other);
  ~DSResponse();
  // As the copy; the table held before is destroyed. Self-assignment
  // changes nothing.
  DSResponse& operator=(const DSResponse& other);
  // Exchanges all five fields with another record; false for null.
  bool swap(DSResponse* other);
};

// Called once per delivered response with the caller's user value.
extern "C" typedef void (*DSResponseCallback)(DSResponse* response, void* user);
