/*
 * Works out, on whole pixels, which parts of a fill stay in view under the opaque shapes drawn
 * after it, and what a rounded rectangle paints solid. uncovered_parts cuts the area into
 * horizontal bands at every hole's top and bottom, finds the gaps between the holes in each band,
 * and stretches the band above down when its gaps match. solid_interior gives two crossing
 * rectangles that together make up a rounded fill's solid inside.
 */
#include "widgets/covered_fill.h"

#include <algorithm>
#include <cmath>

namespace quivertane {
namespace {

// The rim beside a shape's outline that the toolkit smooths, with room for rounding.
constexpr float RIM = 2;

struct Span {
  float from, to;
};

}  // namespace

std::vector<Rect> uncovered_parts(const Rect& area, std::span<const Rect> covered) {
  std::vector<Rect> out;
  if (area.empty()) return out;
  // The area grows outward to whole pixels while each hole shrinks inward, so a hole keeps only
  // pixels it holds fully: a cover from x 3.2 to 7.8 becomes a hole from 4 to 7.
  const Rect a{std::floor(area.min_x), std::floor(area.min_y), std::ceil(area.max_x), std::ceil(area.max_y)};
  std::vector<Rect> holes;
  std::vector<float> ys{a.min_y, a.max_y};
  for (const Rect& c : covered) {
    const Rect h = intersect(a, {std::ceil(c.min_x), std::ceil(c.min_y), std::floor(c.max_x), std::floor(c.max_y)});
    // A cover that holds no whole pixel, such as 3.2 to 3.8 (becoming 4 to 3), or that lies
    // outside the area, leaves no hole.
    if (!(h.min_x < h.max_x && h.min_y < h.max_y)) continue;
    holes.push_back(h);
    ys.push_back(h.min_y);
    ys.push_back(h.max_y);
  }
  std::sort(ys.begin(), ys.end());
  // Duplicate edges would give bands of zero height.
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<Span> spans;
  size_t band_start = 0;  // the first part of the band above, which this band may extend
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const float y0 = ys[i], y1 = ys[i + 1];
    spans.clear();
    for (const Rect& h : holes)
      if (h.min_y <= y0 && h.max_y >= y1) spans.push_back({h.min_x, h.max_x});
    std::sort(spans.begin(), spans.end(), [](const Span& p, const Span& q) { return p.from < q.from; });
    std::vector<Span> gaps;
    float x = a.min_x;
    for (const Span& s : spans) {
      if (s.from > x) gaps.push_back({x, s.from});
      // The max keeps overlapping holes from moving x back and opening a false gap.
      x = std::max(x, s.to);
    }
    if (x < a.max_x) gaps.push_back({x, a.max_x});
    // The same gaps as the band above: its parts grow down instead.
    const size_t above = out.size() - band_start;
    // The band above can be stretched only when it has as many parts as this band has gaps, each
    // with the same x range and ending at y0; a hole from x 4 to 7 through two bands thus leaves
    // two tall parts, not four.
    bool same = above == gaps.size();
    for (size_t g = 0; same && g < gaps.size(); ++g)
      same = out[band_start + g].min_x == gaps[g].from && out[band_start + g].max_x == gaps[g].to &&
             out[band_start + g].max_y == y0;
    // A band with no gaps is fully covered: nothing is added, and band_start moving to the end
    // keeps the next band from stretching older parts.
    if (same && !gaps.empty()) {
      for (size_t g = 0; g < gaps.size(); ++g) out[band_start + g].max_y = y1;
      continue;
    }
    band_start = out.size();
    for (const Span& g : gaps) out.push_back({g.from, y0, g.to, y1});
  }
  return out;
}

std::array<Rect, 2> solid_interior(const Rect& r, float rounding) {
  // Negative rounding counts as none; rounding 6 gives corner 8, so one rectangle is inset 2 at
  // the sides and 8 at the top and bottom, and the other the reverse.
  const float corner = std::max(rounding, 0.0f) + RIM;
  return {Rect{r.min_x + RIM, r.min_y + corner, r.max_x - RIM, r.max_y - corner},
          Rect{r.min_x + corner, r.min_y + RIM, r.max_x - corner, r.max_y - RIM}};
}

}  // namespace quivertane
