// Structural checker for 3D hulls in winged-edge form, independent of the
// engine that built them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
namespace hullcheck {
// One winged-edge cell in 0-based numbering; -1 means "none".
struct Edge { int v1, v2, f1, f2, w1, w2, w3, w4; };
struct WingedHull {
  std::vector<int64_t> x, y, z;   // every input point, indexed by point number
  std::vector<int> vertices;      // point numbers the engine reports as hull vertices (CHULL3: VUSED / vertex ring)
  std::vector<int> faces;         // face numbers in use
  std::vector<int> fedge;         // indexed by face number: one edge of that face
  std::vector<int> vedge;         // indexed by point number: one edge at that vertex, -1 if none
  std::vector<int> edges;         // edge numbers in use
  std::vector<Edge> cell;         // indexed by edge number
};
// Empty when h is a closed, consistently wired convex hull of all its points
// (every point on or behind every face plane, wings and faces consistent, Euler's
// formula, vertices exactly the ends of the edges in use); otherwise the first violation.
std::string CheckHull(const WingedHull& h);

// The three vertices of face f, counter-clockwise seen from outside, by the
// rule every reader uses: from its FEDGE, then the far end of the next edge.
// Assumes the cells are valid (CheckHull reports when they are not).
void FaceVertices(const WingedHull& h, int f, int out[3]);
}
