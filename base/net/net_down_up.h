// Downloads one URL at a time on a worker thread with libcurl: into a local
// file, to a data callback, or both; through the user's proxy; with retries,
// resumption of an interrupted download that a flag file marks, and a
// completion callback.
//
// Only http, https, ftp and ftps are fetched, certificates and host names are
// checked, and only a body the server sends as the data asked for is taken:
// an error page never reaches the file or the data callback. A resumed
// transfer is accepted only as 206 with a range that starts where the local
// file ends; anything else starts the file again from byte 0.
#pragma once

#include <cstdint>

#include "qor_base_export.h"

namespace netdownup {

enum Down_Fin_Status { DOWN_FAILED = 0, DOWN_COMPLETED = 1 };

// Called for every piece received; its result goes back to libcurl, so any
// value other than `len` ends the transfer (as a write error, not retried).
using DownDataCallback = int (*)(void* data, unsigned long len, uint64_t received, uint64_t total,
                                 void* user);
// Called once when a download ends, after the object has become idle.
using DownFinCallback = void (*)(const char* url, Down_Fin_Status status, void* user);

class QOR_BASE_API NetDownUp {
 public:
  NetDownUp();
  // Waits for a running download to end; a download still running stops
  // taking data and trying again.
  ~NetDownUp();

  // Reads the proxy settings and makes the libcurl handle; once.
  bool Init();

  // Buffers of 20, 16 and 16 bytes; at most 19, 15 and 15 characters.
  void GetProxySetting(int& type, char* address, int& port, bool& auth, char* user, char* password);
  // Type -1: no proxy, 0 HTTP, 4 SOCKS4, 5 SOCKS5.
  void ApplyProxySetting(int type, const char* address, int port, bool auth, const char* user,
                         const char* password);
  void SetDownDataCallback(DownDataCallback data, void* data_user, DownFinCallback finish, void* finish_user);

  // False while a download runs, for a null URL, or before Init. A null path
  // or tag is empty: nothing written to disk, or no resumption.
  bool DownUrl(const char* url, int timeout, int attempts, const char* path, const char* tag);

  struct Record;

 private:
  NetDownUp(const NetDownUp&) = delete;
  NetDownUp& operator=(const NetDownUp&) = delete;

  Record* record_;
  bool initialised_;
};

}  // namespace netdownup
