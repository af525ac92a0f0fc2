// The main of every test program: GoogleTest's and GoogleMock's own, except
// for the cases marked with QOR_OWN_PROCESS (own_process.h). When the program
// is to run more than one case, or one case more than once, and some of them
// are marked, the unmarked ones run here as usual (filter, shuffle and repeat
// as given), then each marked one runs in a new process of the program, once
// per repetition, shuffled with the run's seed when the run is shuffled. A
// child knows itself by QOR_TEST_CHILD in its environment and runs as a plain
// GoogleTest program.
#include <fnmatch.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/testing/own_process.h"

extern char** environ;

namespace {

constexpr char kChild[] = "QOR_TEST_CHILD";

std::string SelfPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = 0;
  return path;
}

// The program's arguments a child gets: the original ones without those that
// choose, order, repeat or report cases.
std::vector<std::string> PassedOn(const std::vector<std::string>& args) {
  static const char* const kDropped[] = {"filter",      "repeat", "shuffle",
                                         "random_seed", "output", "list_tests"};
  std::vector<std::string> out;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const size_t dashes = a.rfind("--gtest_", 0) == 0 ? 2 : a.rfind("-gtest_", 0) == 0 ? 1 : 0;
    bool dropped = false;
    if (dashes > 0) {
      const std::string flag = a.substr(
          dashes + 6, a.find('=') == std::string::npos ? std::string::npos : a.find('=') - dashes - 6);
      for (const char* d : kDropped) dropped = dropped || flag == d;
    }
    if (!dropped) out.push_back(a);
  }
  return out;
}

// Runs the program again with `args` and QOR_TEST_CHILD set; its exit status,
// and its standard output when `output` is given (else it goes to ours).
int RunChild(const std::vector<std::string>& args, std::string* output) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    // The child's cases are chosen by its arguments alone.
    if (std::strncmp(*e, "GTEST_", 6) == 0 || std::strncmp(*e, kChild, sizeof kChild - 1) == 0) continue;
    env_text.push_back(*e);
  }
  env_text.push_back(std::string(kChild) + "=1");
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    if (pipe(pipe_fds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  }
  fflush(stdout);
  fflush(stderr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (output) {
    close(pipe_fds[1]);
    if (spawned == 0) {
      char buffer[4096];
      ssize_t n;
      while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        output->append(buffer, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
  }
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The full names of the cases the run's filter selects, from the program's
// own listing.
bool Selected(const std::string& self, std::vector<std::string>* names) {
  std::vector<std::string> args{self, "--gtest_list_tests", "--gtest_filter=" + GTEST_FLAG_GET(filter)};
  if (GTEST_FLAG_GET(also_run_disabled_tests)) args.push_back("--gtest_also_run_disabled_tests");
  std::string listing;
  if (RunChild(args, &listing) != 0) return false;
  std::string suite;
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(at, end - at);
    at = end + 1;
    const size_t comment = line.find("  #");
    if (comment != std::string::npos) line.resize(comment);
    if (line.empty()) continue;
    if (line[0] != ' ') {
      suite = line;  // "Suite." as listed
    } else {
      names->push_back(suite + line.substr(line.find_first_not_of(' ')));
    }
  }
  return true;
}

bool Marked(const std::string& name) {
  for (const std::string& p : qor_test::OwnProcessPatterns())
    if (fnmatch(p.c_str(), name.c_str(), 0) == 0) return true;
  return false;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ":") + n;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  testing::InitGoogleMock(&argc, argv);
  if (qor_test::OwnProcessPatterns().empty() || getenv(kChild) || GTEST_FLAG_GET(list_tests) ||
      !GTEST_FLAG_GET(internal_run_death_test).empty())
    return RUN_ALL_TESTS();

  // One case run once needs no other process (CTest, a debugger); a marked
  // case repeated gets a new process per repetition. A filter without
  // patterns or lists names one case at most.
  const std::string& filter = GTEST_FLAG_GET(filter);
  if (GTEST_FLAG_GET(repeat) == 1 && filter.find_first_of("*?:-") == std::string::npos)
    return RUN_ALL_TESTS();
  const std::string self = SelfPath();
  std::vector<std::string> selected;
  if (self.empty() || !Selected(self, &selected) || selected.empty()) return RUN_ALL_TESTS();
  if (selected.size() == 1 && GTEST_FLAG_GET(repeat) == 1) return RUN_ALL_TESTS();
  std::vector<std::string> here, alone;
  for (const std::string& name : selected) (Marked(name) ? alone : here).push_back(name);
  if (alone.empty()) return RUN_ALL_TESTS();

  int result = 0;
  if (!here.empty()) {
    GTEST_FLAG_SET(filter, Joined(here));
    result = RUN_ALL_TESTS();
  }

  const int repeat = std::max(1, static_cast<int>(GTEST_FLAG_GET(repeat)));
  uint32_t seed = static_cast<uint32_t>(GTEST_FLAG_GET(random_seed));
  if (seed == 0) seed = static_cast<uint32_t>(time(nullptr)) % 99999 + 1;
  std::mt19937 order(seed);
  const std::vector<std::string> passed_on = PassedOn(args);
  std::vector<std::string> failed;
  const std::string shuffled =
      GTEST_FLAG_GET(shuffle) ? " (shuffled, seed " + std::to_string(seed) + ")" : "";
  printf("[==========] %zu case(s) of process-wide state, each in a process of its own%s\n", alone.size(),
         shuffled.c_str());
  for (int round = 0; round < repeat; ++round) {
    if (GTEST_FLAG_GET(shuffle)) std::shuffle(alone.begin(), alone.end(), order);
    for (const std::string& name : alone) {
      std::vector<std::string> child{self};
      child.insert(child.end(), passed_on.begin(), passed_on.end());
      child.push_back("--gtest_filter=" + name);
      const int status = RunChild(child, nullptr);
      if (status != 0) failed.push_back(name + " (exit " + std::to_string(status) + ")");
    }
  }
  if (failed.empty()) {
    printf("[  PASSED  ] %zu case(s) in processes of their own\n", alone.size());
    return result;
  }
  printf("[  FAILED  ] %zu run(s) of cases in processes of their own:\n", failed.size());
  for (const std::string& f : failed) printf("[  FAILED  ] %s\n", f.c_str());
  return 1;
}
