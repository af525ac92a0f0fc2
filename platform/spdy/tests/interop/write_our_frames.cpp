// Writes our sessions' side of the interoperability exchange into the
// fixture folder, for capture.js to hand to spdy-transport:
//   spdy_interop_writer <folder>
// reads transport_client_v{2,3}.bin there and writes ours_client_v{2,3}.bin
// and ours_server_v{2,3}.bin.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "interop_scenario.h"

namespace {

// Replays the interoperability exchange for both versions and stores what our sessions write. For
// each version it reads the captured client bytes, runs them through a server session, and only
// then writes both output files, so a capture that is absent or does not decode leaves that
// version's outputs untouched. The first failure ends the run, with files of an earlier version
// already written.
bool Read(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: spdy_interop_writer <fixture folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (uint16_t v : {spdy::kVersion2, spdy::kVersion3}) {
    const std::string suffix = "_v" + std::to_string(v) + ".bin";
    std::string request;
    if (!Read(dir + "/transport_client" + suffix, &request)) {
      std::fprintf(stderr, "spdy_interop_writer: no transport_client%s\n", suffix.c_str());
      return 1;
    }
    const std::string server = spdy_interop::OurServerBytes(v, request);
    // OurServerBytes reports a failure as an empty string; a reply that worked has bytes in it.
    if (server.empty()) {
      std::fprintf(stderr, "spdy_interop_writer: transport_client%s does not decode\n", suffix.c_str());
      return 1;
    }
    if (!Write(dir + "/ours_client" + suffix, spdy_interop::OurClientBytes(v)) ||
        !Write(dir + "/ours_server" + suffix, server)) {
      std::fprintf(stderr, "spdy_interop_writer: cannot write into %s\n", dir.c_str());
      return 1;
    }
  }
  return 0;
}
