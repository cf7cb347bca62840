// tessel: dumps X2 BOB model files as commented text.
#include "export/export_model.h"

#include <algorithm>
#include <utility>

namespace tessel {

void TExportBody::TakeTables(TPoint points, std::vector<TPartEntry> entries) {
  points_ = std::move(points);
  entries_ = std::move(entries);
  MapVertices();
  left_out_ = CountLeftOut();
}

// Every point of known kind is a vertex; only where some point is not does
// a vertex need the map to its point.
void TExportBody::MapVertices() {
  const std::vector<TIPoint>& points = points_.Points;
  const auto unknown = [](const TIPoint& p) { return KnownValueCount(p.PointTag) == 0; };
  point_of_.clear();
  if (std::none_of(points.begin(), points.end(), unknown)) {
    vertex_count_ = points.size();
    return;
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!unknown(points[i])) point_of_.push_back(static_cast<std::uint32_t>(i));
  }
  vertex_count_ = point_of_.size();
}

std::size_t TExportBody::CountLeftOut() const {
  std::size_t left_out = 0;
  for (std::size_t e = 0; e < entries_.size(); ++e) left_out += LeftOut(e) ? 1 : 0;
  return left_out;
}

std::uint32_t TExportBody::MappedVertex(std::uint32_t point) const {
  const auto found = std::lower_bound(point_of_.begin(), point_of_.end(), point);
  if (found == point_of_.end() || *found != point) return kNoVertex;
  return static_cast<std::uint32_t>(found - point_of_.begin());
}

}  // namespace tessel
