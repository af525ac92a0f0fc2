// The settings file that stands in for the registry.
#include "platform/win/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/file/file.h"
#include "platform/file/file_error.h"
#include "platform/testing/scratch_folder.h"
#include "platform/win/debug_output.h"

namespace {

// Points the settings code at a file inside a scratch folder through the environment. SetUp names
// the path but creates neither the folder nor the file, so the first change has to make both.
// TearDown also runs after a failed ASSERT, which keeps the path from reaching later tests.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path();
    file_ = dir_ + "/user/qor/settings.reg";
    ::setenv("QOR_SETTINGS_FILE", file_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QOR_SETTINGS_FILE");
  }
  // Opens the file anew on each call to see what is on disk now; a missing file gives an empty
  // string.
  std::string FileText() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  qor_test::ScratchFolder scratch_{"qor_settings"};
  std::string dir_, file_;
};

const win::LONG kOk = static_cast<win::LONG>(win::ERROR_SUCCESS);
const win::LONG kNotFound = static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND);

// Stores one value of each kind through a first handle, reads them back through a second one
// opened by another spelling of the path, then looks at the text on disk.
TEST_F(Settings, KeysAndValuesOfEveryKind) {
  EXPECT_EQ(qor_platform::SettingsPath(), file_);
  win::HKEY key = 0;
  // Opening must not create the key, or the disposition checked below would not say that it is
  // new.
  EXPECT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Software\\QPXLNK\\Config", 0, win::KEY_READ, &key),
            kNotFound);
  win::DWORD disposition = 0;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\QPXLNK\\Config", win::KEY_ALL_ACCESS,
                                &key, &disposition), kOk);
  EXPECT_EQ(disposition, win::REG_CREATED_NEW_KEY);
  uint32_t type_number = 2;
  // The leading zero byte shows whether binary data is stored by its given size and not as a
  // string.
  const char binary[] = {0, 1, 2, '\xFF'};
  ASSERT_EQ(win::RegSetValueEx(key, "ConnectType", win::REG_DWORD, &type_number, 4), kOk);
  ASSERT_EQ(win::RegSetValueEx(key, "ProxyAddr", win::REG_SZ, "10.0.0.1", 9), kOk);
  ASSERT_EQ(win::RegSetValueEx(key, "\xC3\xFB\xB3\xC6", win::REG_SZ, "\xD6\xD0\n\"q\"\\", 8), kOk);
  ASSERT_EQ(win::RegSetValueEx(key, "Blob", win::REG_BINARY, binary, 4), kOk);
  ASSERT_EQ(win::RegSetValueEx(key, nullptr, win::REG_SZ, "default", 8), kOk);
  // A REG_DWORD must be exactly 4 bytes long. The "Bad" row further down checks that the refused
  // call stored nothing.
  EXPECT_EQ(win::RegSetValueEx(key, "Bad", win::REG_DWORD, &type_number, 3),
            static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER));
  win::RegCloseKey(key);

  // Another handle, opened by a differently cased path, reads what was stored.
  ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "software/qpxlnk/CONFIG", 0, win::KEY_READ, &key), kOk);
  // The expected data is raw bytes, so the number 2 appears with its low byte first, followed by
  // three zeros. The empty name finds the value that was stored under a null name.
  struct Case {
    const char* name;
    win::LONG result;
    win::DWORD type;
    std::string data;
  } cases[] = {
      {"connecttype", kOk, win::REG_DWORD, std::string("\x02\0\0\0", 4)},
      {"PROXYADDR", kOk, win::REG_SZ, std::string("10.0.0.1\0", 9)},
      {"\xC3\xFB\xB3\xC6", kOk, win::REG_SZ, std::string("\xD6\xD0\n\"q\"\\\0", 8)},
      {"Blob", kOk, win::REG_BINARY, std::string(binary, 4)},
      {"", kOk, win::REG_SZ, std::string("default\0", 8)},
      {"Bad", kNotFound, 0, ""},
  };
  for (const Case& c : cases) {
    win::DWORD type = 0, size = 0;
    // A null buffer asks only for the type and the size.
    ASSERT_EQ(win::RegQueryValueEx(key, c.name, &type, nullptr, &size), c.result) << c.name;
    if (c.result != kOk) continue;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(size, c.data.size()) << c.name;
    // Two bytes are fewer than the shortest stored value has, so each row that exists must fail
    // with ERROR_MORE_DATA and still report the full size needed.
    char small[2], big[64];
    win::DWORD small_size = sizeof small;
    EXPECT_EQ(win::RegQueryValueEx(key, c.name, nullptr, small, &small_size), win::ERROR_MORE_DATA);
    EXPECT_EQ(small_size, c.data.size());
    win::DWORD big_size = sizeof big;
    ASSERT_EQ(win::RegQueryValueEx(key, c.name, nullptr, big, &big_size), kOk);
    EXPECT_EQ(std::string(big, big_size), c.data) << c.name;
  }
  // A handle opened for reading does not write.
  EXPECT_EQ(win::RegSetValueEx(key, "x", win::REG_SZ, "y", 2), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
  std::string name;
  win::DWORD type = 0;
  ASSERT_EQ(win::RegEnumValue(key, 0, &name, &type), kOk);
  EXPECT_EQ(name, "");  // the default value sorts first
  ASSERT_EQ(win::RegEnumValue(key, 1, &name, &type), kOk);
  EXPECT_EQ(name, "Blob");
  // Five values were stored, at indexes 0 to 4, so 5 is the first index past the end.
  EXPECT_EQ(win::RegEnumValue(key, 5, &name, &type), win::ERROR_NO_MORE_ITEMS);
  win::RegCloseKey(key);
  EXPECT_EQ(win::RegCloseKey(key), static_cast<win::LONG>(win::ERROR_INVALID_HANDLE));

  // Text is UTF-8 in the file.
  std::string text = FileText();
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\QPXLNK\\Config]"), std::string::npos);
  // The line break, the quotes and the backslash are escaped on disk, which keeps each value on
  // one line.
  EXPECT_NE(text.find("\"\xE5\x90\x8D\xE7\xA7\xB0\"=\"\xE4\xB8\xAD\\n\\\"q\\\"\\\\\""), std::string::npos);
  EXPECT_NE(text.find("\"ConnectType\"=dword:00000002"), std::string::npos);
}

TEST_F(Settings, DeletingValuesAndKeys) {
  win::HKEY app = 0, sub = 0;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\App", win::KEY_ALL_ACCESS, &app, nullptr), kOk);
  // Creates two levels in one call; the enumeration below must find the middle key as well.
  ASSERT_EQ(win::RegCreateKeyEx(app, "Views\\Kline", win::KEY_ALL_ACCESS, &sub, nullptr), kOk);
  ASSERT_EQ(win::RegSetValueEx(sub, "Period", win::REG_SZ, "day", 4), kOk);
  std::string name;
  ASSERT_EQ(win::RegEnumKey(app, 0, &name), kOk);
  EXPECT_EQ(name, "Views");  // made on the way
  EXPECT_EQ(win::RegEnumKey(app, 1, &name), win::ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(win::RegDeleteKey(app, "Views"), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));  // has keys below
  EXPECT_EQ(win::RegDeleteValue(sub, "PERIOD"), kOk);
  EXPECT_EQ(win::RegDeleteValue(sub, "Period"), kNotFound);
  EXPECT_EQ(win::RegDeleteKey(app, "views\\kline"), kOk);
  // The handle outlives its key. Writing through it must fail and not bring the deleted key back.
  EXPECT_EQ(win::RegSetValueEx(sub, "Period", win::REG_SZ, "day", 4), win::ERROR_KEY_DELETED);
  // Succeeds now because the only key below it has been deleted.
  EXPECT_EQ(win::RegDeleteKey(app, "Views"), kOk);
  EXPECT_EQ(win::RegDeleteKey(app, "Views"), kNotFound);
  win::DWORD disposition = 0;
  win::HKEY again = 0;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "SOFTWARE\\app", win::KEY_READ, &again, &disposition), kOk);
  // Deleting everything below App leaves App itself in place.
  EXPECT_EQ(disposition, win::REG_OPENED_EXISTING_KEY);
  for (win::HKEY k : {app, sub, again}) win::RegCloseKey(k);
}

TEST_F(Settings, OnlyTheOwnerMayReadOrWrite) {
  win::HKEY key = 0;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\P", win::KEY_ALL_ACCESS, &key, nullptr), kOk);
  ASSERT_EQ(win::RegSetValueEx(key, "Password", win::REG_SZ, "secret", 7), kOk);
  win::RegCloseKey(key);
  struct stat st;
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  // The mask drops the file type bits that stat returns along with the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir_ + "/user/qor").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Settings, LinesThatDoNotParseAreReportedAndSkipped) {
  system(("mkdir -p " + dir_ + "/user/qor").c_str());
  std::ofstream(file_) << "QOR settings 1\n[HKEY_CURRENT_USER\\A]\n\"ok\"=dword:00000007\n"
                       << "\"bad\"=dword:xyz\ngarbage\n\"cut\"=\"no end\n";
  // Capturing starts before the file is first read, so that the reports about its lines are
  // caught.
  qor_platform::DebugOutputCapture debug;
  win::HKEY key = 0;
  ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "A", 0, win::KEY_READ, &key), kOk);
  uint32_t v = 0;
  win::DWORD size = 4;
  EXPECT_EQ(win::RegQueryValueEx(key, "ok", nullptr, &v, &size), kOk);
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(win::RegQueryValueEx(key, "bad", nullptr, nullptr, &size), kNotFound);
  EXPECT_NE(debug.Text().find("line 4"), std::string::npos);
  EXPECT_NE(debug.Text().find("line 6"), std::string::npos);
  win::RegCloseKey(key);
}

TEST_F(Settings, AChangeNeverReplacesSettingsItCouldNotRead) {
  win::HKEY key = 0;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "A", win::KEY_ALL_ACCESS, &key, nullptr), kOk);
  uint32_t kept = 7;
  ASSERT_EQ(win::RegSetValueEx(key, "kept", win::REG_DWORD, &kept, 4), kOk);
  const std::string before = FileText();
  {
    // Another open that shares nothing keeps the file from being read.
    win::File holder;
    // Share mode 0 refuses other opens while holder lives. The enclosing block ends that before
    // the values are queried again.
    ASSERT_TRUE(holder.OpenNative(file_, win::GENERIC_READ | win::GENERIC_WRITE, 0, win::OPEN_EXISTING));
    uint32_t other = 8;
    // Taking an unreadable file for an empty one would write back "other" alone and lose "kept";
    // the error has to reach the caller instead.
    EXPECT_EQ(win::RegSetValueEx(key, "other", win::REG_DWORD, &other, 4),
              static_cast<win::LONG>(win::ERROR_SHARING_VIOLATION));
    EXPECT_EQ(win::RegDeleteValue(key, "kept"), static_cast<win::LONG>(win::ERROR_SHARING_VIOLATION));
    // A new key needs nothing of the old file, so this one would replace it.
    win::HKEY fresh = 0;
    EXPECT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "B", win::KEY_ALL_ACCESS, &fresh, nullptr),
              static_cast<win::LONG>(win::ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(FileText(), before);
  uint32_t v = 0;
  win::DWORD size = 4;
  EXPECT_EQ(win::RegQueryValueEx(key, "kept", nullptr, &v, &size), kOk);
  EXPECT_EQ(v, 7u);
  win::RegCloseKey(key);
}

// Each round forks a writer that changes the file without pause, kills it at some moment and
// checks that the parent still reads complete values. What matters is that a change shows up
// entirely or not at all, wherever the kill lands.
TEST_F(Settings, AWriterKilledHalfWayLeavesTheFileWhole) {
  const std::string big_value(200000, 'a');
  for (int round = 0; round < 8; ++round) {
    pid_t child = fork();
    if (child == 0) {
      win::HKEY key = 0;
      // The child leaves through _exit, so it neither flushes the buffers nor runs the exit
      // handlers inherited from the test process. The number added to the error tells which call
      // failed.
      if (win::LONG r = win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\Big", win::KEY_ALL_ACCESS, &key, nullptr))
        _exit(100 + r);
      for (uint32_t n = 0;; ++n) {
        // Each value is one letter repeated, so a mixture of two writes would show up as a second
        // letter.
        std::string value(200000, static_cast<char>('a' + n % 26));
        if (win::LONG r = win::RegSetValueEx(key, "Data", win::REG_BINARY, value.data(), static_cast<win::DWORD>(value.size())))
          _exit(200 + r);
        if (win::LONG r = win::RegSetValueEx(key, "Count", win::REG_DWORD, &n, 4)) _exit(150 + r);
      }
    }
    // The wait grows from 20 ms in the first round to 125 ms in the last, which moves the kill to
    // different points of the writer's work.
    usleep(20000 + 15000 * round);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // A writer that ran into an error exits by itself and was not killed by a signal; such a round
    // would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << WEXITSTATUS(status);

    qor_platform::DebugOutputCapture debug;
    win::HKEY key = 0;
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Software\\Big", 0, win::KEY_READ, &key) != kOk)
      continue;  // killed before its first change
    std::string data(200000, '\0');
    win::DWORD size = static_cast<win::DWORD>(data.size());
    // The value may be absent if the kill came between creating the key and the first write.
    if (win::RegQueryValueEx(key, "Data", nullptr, data.data(), &size) == kOk) {
      ASSERT_EQ(size, 200000u);
      EXPECT_EQ(data.find_first_not_of(data[0]), std::string::npos) << "round " << round;
    }
    // A file cut off in the middle would also show up here, as reports of lines that do not parse.
    EXPECT_EQ(debug.Text(), "") << "round " << round;
    win::RegCloseKey(key);
  }
  // The next change clears what the killed writers left behind.
  win::HKEY key = 0;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\Big", win::KEY_ALL_ACCESS, &key, nullptr), kOk);
  ASSERT_EQ(win::RegSetValueEx(key, "Done", win::REG_SZ, "1", 2), kOk);
  win::RegCloseKey(key);
  std::string listing;
  // The -a option lists names that begin with a dot too, so a hidden leftover would not be missed.
  FILE* ls = popen(("ls -a " + dir_ + "/user/qor").c_str(), "r");
  char line[256];
  while (ls && fgets(line, sizeof line, ls)) listing += line;
  if (ls) pclose(ls);
  EXPECT_EQ(listing, ".\n..\nsettings.reg\nsettings.reg.lock\n");
}

}  // namespace
