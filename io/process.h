// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Process services of the operating system that the run driver needs.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/cp1251.h"

// A Russian literal of a console message, in the console's form.
#define CONSOLE_TEXT(literal) (::tessel::ConsoleText(literal, CP1251(literal)))

namespace tessel {

// The full path of the running executable, as the system reports it.
std::string ExecutablePath();

// The number of processors this process may run on (at least 1): the
// machine's, or fewer where the process is bound to some of them.
unsigned UsableProcessors();

// How a program run as a child ended: its exit code (on POSIX systems 128
// plus the signal's number where a signal ended it) and the start of what
// it wrote to standard error. A child that could not be started has exit
// code -1 and the reason in Err.
struct TChildEnd {
  int ExitCode = -1;
  std::string Err;
};
// Runs the program at exe once for each argument list, at most in_flight
// at a time, with standard input and output from and to nowhere and
// standard error captured (its first 64 KiB); returns each run's end in the
// order of the lists. Arguments reach the child exactly as given, blanks,
// quotes and all.
std::vector<TChildEnd> RunChildren(const std::string& exe, const std::vector<std::vector<std::string>>& runs,
                                   unsigned in_flight);

// Asks the system to back the memory [p, p + bytes) with large pages where
// it leaves that to the program (the 2 MiB pages of Linux): a table of
// millions of items that is filled once and then read through costs a page
// fault per large page instead of one per 4 KiB. Only the large pages that
// lie whole inside the range are asked for; nothing happens where the
// system has none or refuses.
void AdviseLargePages(void* p, std::size_t bytes) noexcept;

// Sets up the process before a run, before any thread starts: signal
// dispositions, and for the threads to come a small stack each and heap
// arenas that do not grow with the processors.
void PrepareProcess();

// Writes bytes to standard output or standard error unchanged: no code-page
// conversion and no line-end translation (but a Windows console is given
// them as text of the system's code page, so that it shows them whatever
// its own code page is).
void ConsoleOut(std::string_view bytes);
void ConsoleErr(std::string_view bytes);

// True when the console takes UTF-8 text: where the first of LC_ALL,
// LC_CTYPE and LANG that is set names a UTF-8 locale. Never on Windows,
// where the console is written as above.
bool ConsoleIsUtf8();

// A Russian text of a console message in the form the console shows: the
// UTF-8 text where it takes UTF-8, else its Windows-1251 bytes.
inline std::string_view ConsoleText(std::string_view utf8, std::string_view cp1251) {
  return ConsoleIsUtf8() ? utf8 : cp1251;
}

}  // namespace tessel

namespace tessel {

// Captures console output in memory instead (in-process runs of tests and
// the fuzzer); nullptr restores the real streams.
void CaptureConsole(std::string* out, std::string* err);

}  // namespace tessel
