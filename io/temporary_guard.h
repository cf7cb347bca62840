// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The names of the files being written aside (a dump before it is moved
// into place), so that an interrupt or a termination of the process can
// remove them and leave nothing behind. The system's handler (a signal
// handler, a console control handler) may run on any thread at any
// moment: a slot's name is complete before the slot is marked in use and
// unmarked before it changes, and RemoveAll neither allocates nor locks.

#include <array>
#include <atomic>
#include <cstring>
#include <string>

namespace tessel {

// One file's slot: its name, once complete, and whether it is in use.
struct TTemporarySlot {
  std::atomic<bool> used{false};
  std::array<char, 4096> name{};
};

class TTemporaryGuard {
 public:
  // Takes a slot for name; false when none is free or the name is too long
  // (that file is then only not removed by an interrupt).
  static bool Guard(const std::string& name) {
    for (TTemporarySlot& slot : slots_) {
      if (slot.used.load() || name.size() >= slot.name.size()) continue;
      std::memcpy(slot.name.data(), name.c_str(), name.size() + 1);
      slot.used.store(true);
      return true;
    }
    return false;
  }
  static void Release(const std::string& name) {
    for (TTemporarySlot& slot : slots_)
      if (slot.used.load() && name == slot.name.data()) slot.used.store(false);
  }
  // Calls remove for the name of every slot in use.
  static void RemoveAll(void (*remove)(const char* name)) noexcept {
    for (TTemporarySlot& slot : slots_)
      if (slot.used.load()) remove(slot.name.data());
  }

 private:
  static inline std::array<TTemporarySlot, 16> slots_;
};

}  // namespace tessel
