// tessel: dumps X2 BOB model files as commented text.
// The guide to the dump, docs/dump-format.md, names every text the code
// writes into a dump, and its worked examples are the bundled dumps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// ---- String literals of a C++ source ---------------------------------------

struct TLiteral {
  std::string text;      // escapes decoded, adjacent literals joined
  bool in_cp1251 = false;  // the argument of CP1251(...)
};

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The position after the comment or blank run at i, or i.
std::size_t SkipBlanksAndComments(std::string_view s, std::size_t i) {
  for (;;) {
    if (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])) != 0) {
      ++i;
    } else if (s.substr(i, 2) == "//") {
      i = std::min(s.find('\n', i), s.size());
    } else if (s.substr(i, 2) == "/*") {
      const std::size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else {
      return i;
    }
  }
}

// Reads the literal whose opening quote is at i (a raw one if raw), appends
// its characters to text and returns the position after it.
std::size_t ReadLiteral(std::string_view s, std::size_t i, bool raw, std::string& text) {
  if (raw) {
    const std::size_t open = s.find('(', i);
    std::string close(1, ')');
    close.append(s.substr(i + 1, open - i - 1));
    close += '"';
    const std::size_t end = s.find(close, open);
    text.append(s.substr(open + 1, end - open - 1));
    return end + close.size();
  }
  ++i;
  while (i < s.size() && s[i] != '"') {
    if (s[i] != '\\') {
      text += s[i++];
      continue;
    }
    const char e = s[i + 1];
    i += 2;
    switch (e) {
      case 'r': text += '\r'; break;
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case '0': text += '\0'; break;
      default: text += e; break;  // \\, \", \'
    }
  }
  return i + 1;
}

// Whether the literal at i is the argument of CP1251(: the text before it,
// blanks aside, is "CP1251(".
bool InCp1251(std::string_view s, std::size_t i) {
  std::size_t j = i;
  while (j > 0 && std::isspace(static_cast<unsigned char>(s[j - 1])) != 0) --j;
  if (j == 0 || s[j - 1] != '(') return false;
  --j;
  while (j > 0 && std::isspace(static_cast<unsigned char>(s[j - 1])) != 0) --j;
  constexpr std::string_view kMacro = "CP1251";
  return j >= kMacro.size() && s.substr(j - kMacro.size(), kMacro.size()) == kMacro &&
         (j == kMacro.size() || !IsIdentifierChar(s[j - kMacro.size() - 1]));
}

// Every string literal of a source, outside comments, character literals
// and preprocessor lines; literals that stand side by side are one.
std::vector<TLiteral> StringLiterals(std::string_view s) {
  std::vector<TLiteral> literals;
  bool joinable = false;  // the last token was a literal
  std::size_t i = 0;
  bool line_start = true;
  while (i < s.size()) {
    const std::size_t next = SkipBlanksAndComments(s, i);
    if (next != i) {
      line_start = line_start || s.substr(i, next - i).find('\n') != std::string_view::npos;
      i = next;
      continue;
    }
    const char c = s[i];
    if (c == '#' && line_start) {  // a preprocessor line, continuations included
      while (i < s.size() && (s[i] != '\n' || s[i - 1] == '\\')) ++i;
      continue;
    }
    line_start = false;
    if (IsIdentifierChar(c)) {  // an identifier, a number, or a literal's prefix
      const bool number = std::isdigit(static_cast<unsigned char>(c)) != 0;
      const std::size_t start = i;
      while (i < s.size() && (IsIdentifierChar(s[i]) || (number && (s[i] == '\'' || s[i] == '.')))) ++i;
      const std::string_view word = s.substr(start, i - start);
      if (i < s.size() && s[i] == '"' && !number &&
          (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR" || word == "u8" ||
           word == "u" || word == "U" || word == "L")) {
        const bool raw = word.back() == 'R';
        if (!joinable) literals.push_back({"", InCp1251(s, start)});
        i = ReadLiteral(s, i, raw, literals.back().text);
        joinable = true;
        continue;
      }
      joinable = false;
      continue;
    }
    if (c == '\'') {  // a character literal
      ++i;
      while (i < s.size() && s[i] != '\'') i += s[i] == '\\' ? 2 : 1;
      ++i;
      joinable = false;
      continue;
    }
    if (c == '"') {
      if (!joinable) literals.push_back({"", InCp1251(s, i)});
      i = ReadLiteral(s, i, false, literals.back().text);
      joinable = true;
      continue;
    }
    joinable = false;
    ++i;
  }
  return literals;
}

std::vector<std::string> Texts(const std::vector<TLiteral>& literals) {
  std::vector<std::string> texts;
  for (const TLiteral& l : literals) texts.push_back(l.text);
  return texts;
}

TEST(DumpFormatDocTest, LiteralsAreFoundAsTheCompilerSeesThem) {
  struct TCase {
    std::string_view source;
    std::vector<std::string> texts;
  };
  const TCase cases[] = {
      {"#include \"io/cp1251.h\"\nint a;", {}},
      {"  #define X \"a\" \\\n  \"b\"\nf(\"c\");", {"c"}},
      {"// \"not\" this\nf(\"a\"); /* \"nor\" */", {"a"}},
      {"f(\"//Note: Ра\" \"c\" /* Latin */ \"щеп\\r\\n\");", {"//Note: Раcщеп\r\n"}},
      {"f(\"a\\\"b\\\\\");", {"a\"b\\"}},
      {"g('\"', \"x\", '\\'', 1'000, \"y\");", {"x", "y"}},
      {"h(R\"(a\"b)\", u8\"c\");", {"a\"b", "c"}},
      {"x = 0x7FFF'FFFF; y(\"a\"); char z = L'\"';", {"a"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Texts(StringLiterals(c.source)), c.texts) << c.source;

  const std::vector<TLiteral> l = StringLiterals("a(CP1251(\"x\")); b(\"y\"); XCP1251(\"z\"); CP1251 ( \"w\" );");
  ASSERT_EQ(l.size(), 4u);
  EXPECT_TRUE(l[0].in_cp1251);
  EXPECT_FALSE(l[1].in_cp1251);
  EXPECT_FALSE(l[2].in_cp1251);
  EXPECT_TRUE(l[3].in_cp1251);
}

// ---- The guide and the code --------------------------------------------------

const fs::path kSource = TESSEL_SOURCE_DIR;

std::vector<fs::path> SourcesIn(const std::string& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(kSource / folder)) {
    const fs::path ext = entry.path().extension();
    if (ext == ".cpp" || ext == ".h") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The lines a literal holds, without their line ends.
std::vector<std::string> LinePieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// The texts that reach a dump: every literal of the decoders; of the run
// driver, which also writes the console's texts, the dump's header and
// top-level lines (those given to CP1251 or beginning with "//").
std::vector<std::pair<fs::path, std::string>> DumpTexts() {
  std::vector<std::pair<fs::path, std::string>> texts;
  for (const std::string folder : {"decoders", "driver"}) {
    for (const fs::path& file : SourcesIn(folder)) {
      for (const TLiteral& l : StringLiterals(ReadFile(file))) {
        if (folder == "driver" && !l.in_cp1251 && !l.text.starts_with("//")) continue;
        for (std::string& piece : LinePieces(l.text)) texts.emplace_back(file, std::move(piece));
      }
    }
  }
  return texts;
}

TEST(DumpFormatDocTest, EveryDumpTextOfTheCodeIsInTheGuide) {
  const std::string guide = ReadFile(kSource / "docs" / "dump-format.md");
  ASSERT_FALSE(guide.empty());
  const auto texts = DumpTexts();
  for (const std::string_view kind : {"//Err: ", "//Warn: ", "//Note: "}) {
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [kind](const auto& t) { return t.second.starts_with(kind); }))
        << "no " << kind << "text found in the sources: the scan is broken";
  }
  for (const auto& [file, text] : texts) {
    EXPECT_NE(guide.find(text), std::string::npos)
        << fs::relative(file, kSource).generic_string() << " writes \"" << text
        << "\", which docs/dump-format.md does not name";
  }
}

// The dump's bytes as the guide shows them: UTF-8, lines ended by LF.
std::string Utf8Lines(const std::string& cp1251) {
  std::string text;
  for (std::size_t i = 0; i < cp1251.size(); ++i) {
    const auto b = static_cast<unsigned char>(cp1251[i]);
    char32_t c = b;
    if (b == '\r' && i + 1 < cp1251.size() && cp1251[i + 1] == '\n') continue;
    if (b >= 0xC0) c = 0x0410 + (b - 0xC0);
    else if (b == 0xA8) c = 0x0401;
    else if (b == 0xB8) c = 0x0451;
    else if (b >= 0x80) ADD_FAILURE() << "byte " << static_cast<int>(b) << " in a bundled dump";
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

TEST(DumpFormatDocTest, WorkedExamplesAreTheBundledDumps) {
  const std::string guide = ReadFile(kSource / "docs" / "dump-format.md");
  for (const char* name : {"ship", "scene"}) {
    const std::string dump = ReadFile(kSource / "examples" / (std::string(name) + ".dmp"));
    ASSERT_FALSE(dump.empty()) << name;
    EXPECT_NE(guide.find("```text\n" + Utf8Lines(dump) + "```"), std::string::npos)
        << "the worked example of examples/" << name << ".dmp is not that dump";
  }
}

}  // namespace
