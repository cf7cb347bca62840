// tessel: dumps X2 BOB model files as commented text.

#include "golden_case_ini.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tessel::golden {
namespace {

namespace fs = std::filesystem;

// A folder of cases and their shared configurations, made afresh in the
// temporary directory and removed at the end.
class TCaseTree {
 public:
  TCaseTree() {
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable string, and
    // afterwards it holds the name of the folder made.
    std::string pattern = (fs::temp_directory_path() / "tessel-case-ini-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    root_ = pattern;
    // The case lies two levels below root_ because SharedIniFolder climbs two parents from it:
    // root_/golden/case gives root_, then root_/golden-ini.
    fs::create_directories(root_ / "golden" / "case");
    fs::create_directories(root_ / "golden-ini");
  }
  ~TCaseTree() {
    // The error_code overload reports a failed removal without throwing, since an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // A copy would share root_, and whichever object died first would remove the folder under the
  // other.
  TCaseTree(const TCaseTree&) = delete;
  TCaseTree& operator=(const TCaseTree&) = delete;

  fs::path CaseDir() const { return root_ / "golden" / "case"; }
  // The parent folder must exist already, as the stream makes only the file. Binary mode keeps LF
  // and CR LF as given.
  void Put(const fs::path& relative, const std::string& bytes) const {
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }

 private:
  fs::path root_;
};

constexpr const char* kShared = "[System]\nVerbose=On\n";
constexpr const char* kOwn = "[System]\r\nConvert=On\r\n";

// A null own or named means the file is not made, while "" makes an empty one. When error is set,
// expected is not looked at.
struct TIniCase {
  const char* what;
  std::optional<std::string> own;    // the case's tessel.ini
  std::optional<std::string> named;  // the case's ini
  std::optional<std::string> expected;
  const char* error = nullptr;  // a text the refusal must hold
};

// GoogleTest finds this by argument-dependent lookup and so names a failing case by its text.
void PrintTo(const TIniCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.what); }

class CaseIniTest : public ::testing::TestWithParam<TIniCase> {};

TEST_P(CaseIniTest, ReadsTheOwnOrTheNamedConfiguration) {
  const TIniCase& c = GetParam();
  const TCaseTree tree;
  // The shared file is there in every case, so a refusal comes from the case's own files and not
  // from an empty shared folder.
  tree.Put("golden-ini/verbose.ini", kShared);
  if (c.own) tree.Put("golden/case/tessel.ini", *c.own);
  if (c.named) tree.Put("golden/case/ini", *c.named);
  if (c.error == nullptr) {
    // Comparing optionals keeps an empty configuration ("") distinct from none (nullopt).
    EXPECT_EQ(CaseIni(tree.CaseDir()), c.expected) << c.what;
    return;
  }
  try {
    CaseIni(tree.CaseDir());
    ADD_FAILURE() << c.what << ": not refused";
  } catch (const TCaseIniError& error) {
    EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << c.what << ": " << error.what();
  }
}

// SharedIniName strips one LF, then one CR: "verbose.ini\r\n" becomes "verbose.ini", but
// "verbose.ini\nquiet.ini\n" keeps its inner LF and is refused.
const TIniCase kIniCases[] = {
    {"neither file: no configuration", std::nullopt, std::nullopt, std::nullopt},
    {"own tessel.ini, bytes as they stand", kOwn, std::nullopt, kOwn},
    {"own empty tessel.ini", "", std::nullopt, ""},
    {"ini names a shared file", std::nullopt, "verbose.ini\n", kShared},
    {"ini's line ended by CR LF", std::nullopt, "verbose.ini\r\n", kShared},
    {"ini's line without an end", std::nullopt, "verbose.ini", kShared},
    {"both files", kOwn, "verbose.ini\n", std::nullopt, "both tessel.ini and ini"},
    {"a name the shared folder lacks", std::nullopt, "quiet.ini\n", std::nullopt, "names quiet.ini, which"},
    {"an empty ini", std::nullopt, "", std::nullopt, "must hold one line"},
    {"two lines", std::nullopt, "verbose.ini\nquiet.ini\n", std::nullopt, "must hold one line"},
    {"a blank after the name", std::nullopt, "verbose.ini \n", std::nullopt, "must hold one line"},
    {"a path, not a name", std::nullopt, "../golden-ini/verbose.ini\n", std::nullopt, "must hold one line"},
    {"the folder itself", std::nullopt, ".\n", std::nullopt, "must hold one line"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CaseIniTest, ::testing::ValuesIn(kIniCases));

TEST(SharedIniFolderTest, LiesBesideTheCasesFolder) {
  // The comparison is of path text only, so driver_help need not exist under the current
  // directory.
  const fs::path folder = fs::absolute("tests/golden-ini");
  EXPECT_EQ(SharedIniFolder("tests/golden/driver_help"), folder);
  EXPECT_EQ(SharedIniFolder("tests/golden/driver_help/"), folder);
  EXPECT_EQ(SharedIniFolder("tests/golden/./driver_help"), folder);
}

// The cases of the tree: each is readable, each shared file serves a case,
// and each configuration stands once (a tessel.ini of a case that another
// case or a shared file repeats belongs in tests/golden-ini).
TEST(GoldenCasesTest, EveryConfigurationStandsOnce) {
  const fs::path root = fs::path(TESSEL_SOURCE_DIR) / "tests";
  // Keyed by content, so that a second file with the same bytes meets the entry of the first.
  std::map<std::string, std::string> owner;  // configuration -> the file that holds it
  std::set<std::string> named;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "golden-ini")) {
    owner.emplace(ReadCaseFile(entry.path()), entry.path().filename().string());
  }
  std::vector<fs::path> cases;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "golden")) cases.push_back(entry.path());
  // Directory order is unspecified; sorting makes the same file of a repeated pair be reported
  // each time.
  std::sort(cases.begin(), cases.end());
  for (const fs::path& dir : cases) {
    const std::string name = dir.filename().string();
    // ASSERT rather than EXPECT, since the reads below would throw again on a case that cannot be
    // read.
    ASSERT_NO_THROW(CaseIni(dir)) << name;
    if (fs::exists(dir / "ini")) named.insert(SharedIniName(ReadCaseFile(dir / "ini"), dir / "ini"));
    if (!fs::exists(dir / "tessel.ini")) continue;
    // emplace leaves an existing entry alone and returns it in first, so the message names the
    // earlier holder. Shared files went in before the cases and are therefore named ahead of them.
    const auto [first, fresh] = owner.emplace(ReadCaseFile(dir / "tessel.ini"), name + "/tessel.ini");
    EXPECT_TRUE(fresh) << name << "/tessel.ini repeats " << first->second;
  }
  // This needs the finished set of names, hence a second pass over the folder after the cases.
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "golden-ini")) {
    EXPECT_TRUE(named.count(entry.path().filename().string()) != 0) << entry.path() << " serves no case";
  }
}

}  // namespace
}  // namespace tessel::golden
