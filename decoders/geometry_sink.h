// tessel: dumps X2 BOB model files as commented text.
#pragma once

// A reader of the model's geometry beside the dump (the exporters): the
// decoders hand it what they read, in the order the file holds it.

#include <cstdint>
#include <span>
#include <string_view>

namespace tessel {

struct TBodyModel;

class TGeometrySink {
 public:
  virtual ~TGeometrySink() = default;
  // A scene's path begins: its number (the header's first value).
  virtual void BeginPath(std::int32_t number) = 0;
  // The path's name (its NAME block).
  virtual void PathName(std::string_view name) = 0;
  // A model begins (a BOB1 block, at the top level or inside a path).
  virtual void BeginModel() = 0;
  // The next material of the model's table: its 24 words as read.
  virtual void Material(std::span<const std::int32_t> words) = 0;
  // A body read whole: its points, weights, part entries and bones. The
  // sink may take the body's tables over (move them out): the decoders
  // hand it a body whose tables they need no more.
  virtual void Body(TBodyModel& body) = 0;
};

}  // namespace tessel
