// tessel: dumps X2 BOB model files as commented text.

// bobgen <description.txt> <output.bob>: builds a BOB test input from its
// readable description (the language is described in tools/bob_fixture.h).
// Exit codes: 0 written, 1 a file could not be read or written, 2 a usage
// or description error.

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "tools/bob_fixture.h"

namespace tessel {
namespace {

std::optional<std::string> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace
}  // namespace tessel

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: bobgen <description.txt> <output.bob>\n";
    return 2;
  }
  const std::string source = argv[1];
  const std::optional<std::string> text = tessel::ReadFile(source);
  if (!text) {
    std::cerr << "bobgen: cannot read " << source << "\n";
    return 1;
  }
  std::string bytes;
  try {
    bytes = tessel::BuildFixture(*text);
  } catch (const tessel::TFixtureError& error) {
    std::cerr << source << ":" << error.Line() << ": error: " << error.Detail() << "\n";
    return 2;
  }
  if (!tessel::WriteFile(argv[2], bytes)) {
    std::cerr << "bobgen: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
