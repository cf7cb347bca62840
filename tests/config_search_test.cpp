// tessel: dumps X2 BOB model files as commented text.
#include <gtest/gtest.h>

#include <string>

#include "driver/config_search.h"
#include "driver/run.h"
#include "io/memory_files.h"
#include "tessel_build.h"

namespace tessel {
namespace {

constexpr const char* kExe = "/opt/tools/tessel";
constexpr const char* kBeside = "/opt/tools/tessel.ini";
constexpr const char* kSystem = "/etc/tessel/tessel.ini";

// The files of one search, in memory.
class ConfigSearch : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetFileApi(&files_); }
  void TearDown() override { SetFileApi(previous_); }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
};

TEST_F(ConfigSearch, TheFileBesideTheExecutableComesFirst) {
  files_.Put(kBeside, "[System]\r\n");
  files_.Put(kSystem, "[System]\r\n");
  EXPECT_EQ(FindConfigFile(kExe, kSystem), kBeside);
}

TEST_F(ConfigSearch, TheSystemWideFileIsReadWhenNoneLiesBeside) {
  files_.Put(kSystem, "[System]\r\n");
  EXPECT_EQ(FindConfigFile(kExe, kSystem), kSystem);
  // A renamed copy looks for its own name beside it, then the same system file.
  files_.Put("/opt/tools/ships.ini", "[System]\r\n");
  EXPECT_EQ(FindConfigFile("/opt/tools/ships.exe", kSystem), "/opt/tools/ships.ini");
  EXPECT_EQ(FindConfigFile("/opt/tools/other", kSystem), kSystem);
}

TEST_F(ConfigSearch, WithNeitherTheMissingNameIsTheOneBesideTheExecutable) {
  EXPECT_EQ(FindConfigFile(kExe, kSystem), kBeside);
  // Without a system-wide file (Windows) nothing else is looked at.
  files_.Put(kSystem, "[System]\r\n");
  EXPECT_EQ(FindConfigFile("C:\\Tools\\tessel.exe", ""), "C:\\Tools\\tessel.ini");
}

TEST_F(ConfigSearch, TheBuildsSystemWideFileIsTheOneSearched) {
  const std::string system = kBuildSystemConfig;
#if defined(__linux__)
  EXPECT_EQ(system, kSystem);
#elif defined(_WIN32)
  EXPECT_EQ(system, "");
#endif
  if (system.empty()) GTEST_SKIP() << "this system has no system-wide configuration";
  files_.Put(system, "[System]\r\n");
  EXPECT_EQ(FindConfigFile(kExe), system);
}

// The dump's version text is made from the build's version number:
// "M.N" gives "vMM.NN" and the release mark.
TEST(BuildVersion, TheDumpShowsTheProjectVersionInTwoDigitParts) {
  const std::string number = kBuildVersion;
  const std::size_t dot = number.find('.');
  ASSERT_NE(dot, std::string::npos) << number;
  const std::string major = number.substr(0, dot);
  std::string minor = number.substr(dot + 1);
  minor = minor.substr(0, minor.find('.'));
  const auto two = [](const std::string& part) {
    std::string padded(part.size() < 2 ? 2 - part.size() : 0, '0');
    padded += part;
    return padded;
  };
  std::string expected = "v";
  expected += two(major);
  expected += '.';
  expected += two(minor);
  const std::string text = kVersion;
  EXPECT_EQ(text.substr(0, 6), expected) << text;
  EXPECT_EQ(text.size(), 7u) << text;  // one letter of release mark
  EXPECT_EQ(text, kBuildDumpVersion);
}

}  // namespace
}  // namespace tessel
