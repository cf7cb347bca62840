// tessel: dumps X2 BOB model files as commented text.
#include "io/file_api.h"

namespace tessel {

namespace {
TFileApi* current_api = nullptr;
}

TFileApi& FileApi() { return current_api ? *current_api : NativeFileApi(); }

TFileApi* SetFileApi(TFileApi* api) {
  TFileApi* previous = current_api;
  current_api = api;
  return previous;
}

std::string ReadWholeFile(const std::string& name) {
  TFileApi& api = FileApi();
  const TFileHandle handle = api.OpenExisting(name, false);
  std::string text;
  try {
    // Room for the size the file has now, so that the text is held once; a
    // file that grows meanwhile is read on to its end all the same.
    const std::int64_t size = api.SizeOf(handle);
    if (size > 0) text.reserve(static_cast<std::size_t>(size));
    char chunk[16384];
    for (;;) {
      const std::int32_t got = api.ReadBytesAt(handle, static_cast<std::int64_t>(text.size()), chunk, sizeof chunk);
      if (got <= 0) break;
      text.append(chunk, static_cast<std::size_t>(got));
    }
  } catch (...) {
    api.CloseHandle(handle);
    throw;
  }
  api.CloseHandle(handle);
  return text;
}

}  // namespace tessel
