#include "voxel_reference.h"

#include <algorithm>
#include <array>
#include <deque>
#include <numeric>
#include <stdexcept>

#include "square_hull.h"

using testcommon::Image;

namespace {

struct Pt {
  int64_t x, y;
  bool operator==(const Pt &o) const { return x == o.x && y == o.y; }
};

int64_t Cross(const Pt &o, const Pt &a, const Pt &b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

int64_t Dist2(const Pt &a, const Pt &b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// The convex hull by gift wrapping, counter-clockwise, keeping only strict
// corners: one point, two for a segment, or a polygon.
std::vector<Pt> WrapHull(const std::vector<Pt> &points) {
  if (points.empty()) return {};
  Pt start = *std::min_element(points.begin(), points.end(),
                               [](const Pt &a, const Pt &b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  std::vector<Pt> hull;
  Pt cur = start;
  do {
    hull.push_back(cur);
    Pt next = cur;
    for (const Pt &p : points) {
      if (p == cur) continue;
      if (next == cur) {
        next = p;
        continue;
      }
      int64_t turn = Cross(cur, next, p);
      // Every point must end up left of cur -> next; on a tie the farthest
      // point is the corner.
      if (turn < 0 || (turn == 0 && Dist2(cur, p) > Dist2(cur, next))) next = p;
    }
    cur = next;
    if (hull.size() > points.size() + 1) throw std::logic_error("gift wrapping does not close");
  } while (!(cur == start));
  return hull;
}

bool Contains(const std::vector<Pt> &hull, const Pt &q) {
  if (hull.empty()) return false;
  if (hull.size() == 1) return hull[0] == q;
  if (hull.size() == 2) {
    const Pt &a = hull[0], &b = hull[1];
    return Cross(a, b, q) == 0 && std::min(a.x, b.x) <= q.x && q.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= q.y && q.y <= std::max(a.y, b.y);
  }
  for (size_t i = 0; i < hull.size(); ++i)
    if (Cross(hull[i], hull[(i + 1) % hull.size()], q) < 0) return false;
  return true;
}

}  // namespace

Classification Classify(const Stack &stack, const std::function<bool(uint16_t)> &selected) {
  const int W = stack.Width(), H = stack.Height(), N = stack.Depth();
  auto object = [&](int x, int y, int z) { return selected(stack.At(x, y, z)); };

  // The hull of the cubes is the hull of their corners.  Level z holds the
  // corners of the cubes of slices z-1 and z; only its 2D hull corners matter.
  std::vector<std::vector<Pt>> levels(static_cast<size_t>(N) + 1);
  for (int z = 0; z <= N; ++z) {
    std::vector<Pt> corners;
    for (int s = z - 1; s <= z; ++s) {
      if (s < 0 || s >= N) continue;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          if (object(x, y, s))
            for (int dy = 0; dy < 2; ++dy)
              for (int dx = 0; dx < 2; ++dx) corners.push_back({x + dx, y + dy});
    }
    levels[static_cast<size_t>(z)] = WrapHull(corners);
  }

  // The section of the hull at the height of slice s's centres is the hull
  // of the crossings of all segments between a corner below and one above.
  // Coordinates are scaled by S so that every crossing is an integer point.
  int64_t lcm = 1;
  for (int64_t d = 1; d <= N; ++d) lcm = std::lcm(lcm, d);
  const int64_t S = 2 * lcm;
  std::vector<std::vector<Pt>> sections(static_cast<size_t>(N));
  for (int s = 0; s < N; ++s) {
    std::vector<Pt> crossings;
    for (int a = 0; a <= s; ++a)
      for (int b = s + 1; b <= N; ++b) {
        // The crossing lies at t = (2s + 1 - 2a) / (2 (b - a)) from p to q.
        const int64_t den = 2 * (b - a), num = 2 * s + 1 - 2 * a, k = S / den;
        for (const Pt &p : levels[static_cast<size_t>(a)])
          for (const Pt &q : levels[static_cast<size_t>(b)])
            crossings.push_back({(p.x * den + num * (q.x - p.x)) * k, (p.y * den + num * (q.y - p.y)) * k});
      }
    sections[static_cast<size_t>(s)] = WrapHull(crossings);
  }

  // Background reached from outside the box through faces of voxels.
  const size_t count = static_cast<size_t>(W) * H * N;
  auto index = [&](int x, int y, int z) { return (static_cast<size_t>(z) * H + y) * W + x; };
  std::vector<int64_t> component(count, -1);  // 0 open, k > 0 cavity k
  Classification result;
  auto flood = [&](int x0, int y0, int z0, int64_t label) {
    std::deque<std::array<int, 3>> queue{{x0, y0, z0}};
    component[index(x0, y0, z0)] = label;
    const int steps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    while (!queue.empty()) {
      auto [x, y, z] = queue.front();
      queue.pop_front();
      for (const auto &d : steps) {
        int nx = x + d[0], ny = y + d[1], nz = z + d[2];
        if (nx < 0 || ny < 0 || nz < 0 || nx >= W || ny >= H || nz >= N) continue;
        if (object(nx, ny, nz) || component[index(nx, ny, nz)] >= 0) continue;
        component[index(nx, ny, nz)] = label;
        queue.push_back({nx, ny, nz});
      }
    }
  };
  for (int z = 0; z < N; ++z)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        bool border = x == 0 || y == 0 || z == 0 || x == W - 1 || y == H - 1 || z == N - 1;
        if (border && !object(x, y, z) && component[index(x, y, z)] < 0) flood(x, y, z, 0);
      }
  for (int z = 0; z < N; ++z)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (!object(x, y, z) && component[index(x, y, z)] < 0)
          flood(x, y, z, static_cast<int64_t>(++result.cavities));

  for (int z = 0; z < N; ++z) {
    Image classes = testcommon::MakeImage(W, H, 2);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint16_t &c = classes.at(x, y);
        if (object(x, y, z)) {
          c = 3;
          ++result.objects;
        } else if (component[index(x, y, z)] > 0) {
          c = 2;
          ++result.cavityVoxels;
        } else if (Contains(sections[static_cast<size_t>(z)], {(2 * x + 1) * S / 2, (2 * y + 1) * S / 2})) {
          c = 1;
          ++result.open;
        } else {
          c = 0;
        }
      }
    result.classes.push_back(classes);
  }
  return result;
}

Stack RandomStack(std::mt19937 &rng, int maxSide, int values) {
  std::uniform_int_distribution<int> side(1, maxSide), value(1, values - 1);
  const int W = side(rng), H = side(rng), N = side(rng);
  Stack stack;
  // Half of the stacks are noise of any density; the others a solid block
  // peppered with background, which encloses cavities more often.
  const bool block = rng() % 2 == 0;
  const double zeros = std::uniform_real_distribution<double>(block ? 0.05 : 0.1, block ? 0.4 : 0.9)(rng);
  std::bernoulli_distribution empty(zeros), smaller(0.2);
  // The first slice keeps the full size, so that the frame is W x H.
  for (int z = 0; z < N; ++z) {
    int w = W, h = H;
    if (z > 0 && smaller(rng)) {
      w = std::uniform_int_distribution<int>(1, W)(rng);
      h = std::uniform_int_distribution<int>(1, H)(rng);
    }
    Image img = testcommon::MakeImage(w, h, 8);
    const uint16_t fill = static_cast<uint16_t>(value(rng));
    for (uint16_t &s : img.samples) s = empty(rng) ? 0 : block ? fill : static_cast<uint16_t>(value(rng));
    stack.slices.push_back(img);
  }
  return stack;
}

Stack Drawn(const std::vector<std::vector<std::string>> &pictures) {
  Stack stack;
  for (const auto &lines : pictures) stack.slices.push_back(Picture(lines));
  return stack;
}
