// CH3D: exact 3D convex hull in an engine-owned context.  This source is
// the driver: the context, the point order, the base hulls written from
// their tables, the five-point case, the pairwise merges (ch3d_merge.cpp)
// and the counted output lists.
//
// Method: sort the points by x, cut them into groups of four and three,
// write each group as a tetrahedron or a two-sided triangle from a constant
// winged-edge table, and merge neighbouring hulls pairwise by wrapping a
// band of triangles around them.  Five points are decided directly from
// five orientation tests and a table per visibility mask.  Every geometric
// decision is an exact orientation sign; ties are broken by a symbolic
// perturbation ordered by NAME.
//
// The signs exist in three arithmetics that always agree: fixed-width byte
// integers (the reference, exact for any int32 input without a wider type),
// int64 (exact when the points span little, as voxel corners do) and
// __int128 (exact for any int32 input).  A hull is built with int64 when
// its points allow it and with __int128 otherwise; the choice is made once
// per CH3D call (ChooseArithmetic) and changes no result, only the time.
#include "ch3d.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "ch3d_hull.h"
#include "ch3d_internal.h"

namespace ch3d_internal {

void Error(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::exit(1);
}

namespace {

// ---------------------------------------------------------------------------
// Winged-edge tables.  A row is one edge: V1, V2 index the vertex list given
// to Set, F1, F2 the faces just taken, W1..W4 the edges just taken.

struct Row {
  int v1, v2, f1, f2, w1, w2, w3, w4;
};

// Two-sided triangle: face 0 bounded by 0, 1, 2 and face 1 by 0, 2, 1.
const Row DIHED[3] = {
    {0, 1, 1, 0, 2, 2, 1, 1},
    {1, 2, 1, 0, 0, 0, 2, 2},
    {2, 0, 1, 0, 1, 1, 0, 0},
};

// The faces of a tetrahedron 0..3; face t leaves out vertex 3, 2, 0, 1.
const int CW_V_T[4][3] = {{0, 2, 1}, {1, 3, 0}, {2, 3, 1}, {0, 3, 2}};

// Tetrahedron of positive orientation: face t bounded by CW_V_T row t.
const Row R_0[6] = {
    {0, 1, 0, 1, 2, 3, 4, 1},
    {1, 2, 0, 2, 0, 4, 5, 2},
    {2, 0, 0, 3, 1, 5, 3, 0},
    {0, 3, 1, 3, 0, 2, 5, 4},
    {3, 1, 1, 2, 3, 5, 1, 0},
    {3, 2, 2, 3, 4, 3, 2, 1},
};

// Its mirror image (negative orientation).  Every L_ table is its R_ twin
// with F1/F2, W1/W2 and W3/W4 exchanged in each row.
const Row L_0[6] = {
    {0, 1, 1, 0, 3, 2, 1, 4},
    {1, 2, 2, 0, 4, 0, 2, 5},
    {2, 0, 3, 0, 5, 1, 0, 3},
    {0, 3, 3, 1, 2, 0, 4, 5},
    {3, 1, 2, 1, 5, 3, 0, 1},
    {3, 2, 3, 2, 3, 4, 1, 2},
};

// Bipyramids of the five-point case, named by the mask of the faces of the
// tetrahedron 0..3 that vertex 4 sees; those faces are replaced by the
// triangles that join their outer edges to vertex 4.
const Row R_2[9] = {
    {0, 1, 0, 1, 2, 6, 7, 1},
    {1, 2, 0, 2, 0, 4, 5, 2},
    {2, 0, 0, 3, 1, 5, 3, 0},
    {0, 3, 4, 3, 6, 2, 5, 8},
    {3, 1, 5, 2, 8, 5, 1, 7},
    {3, 2, 2, 3, 4, 3, 2, 1},
    {0, 4, 1, 4, 0, 3, 8, 7},
    {4, 1, 1, 5, 6, 8, 4, 0},
    {3, 4, 4, 5, 3, 4, 7, 6},
};
const Row R_4[9] = {
    {0, 1, 0, 1, 2, 3, 4, 1},
    {1, 2, 0, 2, 0, 6, 7, 2},
    {2, 0, 0, 3, 1, 5, 3, 0},
    {0, 3, 1, 3, 0, 2, 5, 4},
    {3, 1, 1, 4, 3, 8, 6, 0},
    {3, 2, 5, 3, 8, 3, 2, 7},
    {1, 4, 2, 4, 1, 4, 8, 7},
    {4, 2, 2, 5, 6, 8, 5, 1},
    {3, 4, 4, 5, 4, 5, 7, 6},
};
const Row R_5[9] = {
    {0, 1, 0, 1, 6, 3, 4, 1},
    {1, 4, 0, 2, 0, 4, 7, 6},
    {2, 0, 5, 3, 8, 5, 3, 6},
    {0, 3, 1, 3, 0, 2, 5, 4},
    {3, 1, 1, 2, 3, 7, 1, 0},
    {3, 2, 4, 3, 7, 3, 2, 8},
    {4, 0, 0, 5, 1, 8, 2, 0},
    {3, 4, 2, 4, 4, 5, 8, 1},
    {2, 4, 4, 5, 5, 2, 6, 7},
};
const Row R_6[9] = {
    {0, 1, 0, 5, 2, 6, 8, 1},
    {1, 2, 0, 4, 0, 8, 7, 2},
    {2, 0, 0, 3, 1, 5, 3, 0},
    {0, 3, 1, 3, 6, 2, 5, 4},
    {3, 4, 1, 2, 3, 5, 7, 6},
    {3, 2, 2, 3, 4, 3, 2, 7},
    {4, 0, 1, 5, 4, 8, 0, 3},
    {2, 4, 2, 4, 5, 1, 8, 4},
    {1, 4, 4, 5, 1, 0, 6, 7},
};
const Row R_8[9] = {
    {0, 1, 0, 1, 2, 3, 4, 1},
    {1, 2, 0, 2, 0, 4, 5, 2},
    {2, 0, 0, 3, 1, 6, 7, 0},
    {0, 3, 1, 5, 0, 7, 8, 4},
    {3, 1, 1, 2, 3, 5, 1, 0},
    {3, 2, 2, 4, 4, 8, 6, 1},
    {2, 4, 3, 4, 2, 5, 8, 7},
    {4, 0, 3, 5, 6, 8, 3, 2},
    {3, 4, 4, 5, 5, 3, 7, 6},
};
const Row R_9[9] = {
    {0, 1, 5, 1, 8, 3, 4, 6},
    {1, 2, 0, 2, 6, 4, 5, 2},
    {2, 4, 0, 3, 1, 5, 7, 6},
    {0, 3, 1, 4, 0, 8, 7, 4},
    {3, 1, 1, 2, 3, 5, 1, 0},
    {3, 2, 2, 3, 4, 7, 2, 1},
    {4, 1, 0, 5, 2, 8, 0, 1},
    {3, 4, 3, 4, 5, 3, 8, 2},
    {0, 4, 4, 5, 3, 0, 6, 7},
};
const Row R_a[9] = {
    {0, 1, 0, 1, 2, 3, 6, 1},
    {1, 2, 0, 2, 0, 4, 5, 2},
    {2, 0, 0, 3, 1, 7, 3, 0},
    {0, 4, 1, 3, 0, 2, 7, 6},
    {3, 1, 5, 2, 8, 5, 1, 6},
    {3, 2, 2, 4, 4, 8, 7, 1},
    {4, 1, 1, 5, 3, 8, 4, 0},
    {2, 4, 3, 4, 2, 5, 8, 3},
    {3, 4, 4, 5, 5, 4, 6, 7},
};
const Row R_c[9] = {
    {0, 1, 0, 1, 2, 3, 4, 1},
    {1, 2, 0, 5, 0, 6, 8, 2},
    {2, 0, 0, 4, 1, 8, 7, 0},
    {0, 3, 1, 3, 0, 7, 5, 4},
    {3, 1, 1, 2, 3, 5, 6, 0},
    {3, 4, 2, 3, 4, 3, 7, 6},
    {4, 1, 2, 5, 5, 8, 1, 4},
    {0, 4, 3, 4, 3, 2, 8, 5},
    {2, 4, 4, 5, 2, 1, 6, 7},
};
const Row L_2[9] = {
    {0, 1, 1, 0, 6, 2, 1, 7},
    {1, 2, 2, 0, 4, 0, 2, 5},
    {2, 0, 3, 0, 5, 1, 0, 3},
    {0, 3, 3, 4, 2, 6, 8, 5},
    {3, 1, 2, 5, 5, 8, 7, 1},
    {3, 2, 3, 2, 3, 4, 1, 2},
    {0, 4, 4, 1, 3, 0, 7, 8},
    {4, 1, 5, 1, 8, 6, 0, 4},
    {3, 4, 5, 4, 4, 3, 6, 7},
};
const Row L_4[9] = {
    {0, 1, 1, 0, 3, 2, 1, 4},
    {1, 2, 2, 0, 6, 0, 2, 7},
    {2, 0, 3, 0, 5, 1, 0, 3},
    {0, 3, 3, 1, 2, 0, 4, 5},
    {3, 1, 4, 1, 8, 3, 0, 6},
    {3, 2, 3, 5, 3, 8, 7, 2},
    {1, 4, 4, 2, 4, 1, 7, 8},
    {4, 2, 5, 2, 8, 6, 1, 5},
    {3, 4, 5, 4, 5, 4, 6, 7},
};
const Row L_5[9] = {
    {0, 1, 1, 0, 3, 6, 1, 4},
    {1, 4, 2, 0, 4, 0, 6, 7},
    {2, 0, 3, 5, 5, 8, 6, 3},
    {0, 3, 3, 1, 2, 0, 4, 5},
    {3, 1, 2, 1, 7, 3, 0, 1},
    {3, 2, 3, 4, 3, 7, 8, 2},
    {4, 0, 5, 0, 8, 1, 0, 2},
    {3, 4, 4, 2, 5, 4, 1, 8},
    {2, 4, 5, 4, 2, 5, 7, 6},
};
const Row L_6[9] = {
    {0, 1, 5, 0, 6, 2, 1, 8},
    {1, 2, 4, 0, 8, 0, 2, 7},
    {2, 0, 3, 0, 5, 1, 0, 3},
    {0, 3, 3, 1, 2, 6, 4, 5},
    {3, 4, 2, 1, 5, 3, 6, 7},
    {3, 2, 3, 2, 3, 4, 7, 2},
    {4, 0, 5, 1, 8, 4, 3, 0},
    {2, 4, 4, 2, 1, 5, 4, 8},
    {1, 4, 5, 4, 0, 1, 7, 6},
};
const Row L_8[9] = {
    {0, 1, 1, 0, 3, 2, 1, 4},
    {1, 2, 2, 0, 4, 0, 2, 5},
    {2, 0, 3, 0, 6, 1, 0, 7},
    {0, 3, 5, 1, 7, 0, 4, 8},
    {3, 1, 2, 1, 5, 3, 0, 1},
    {3, 2, 4, 2, 8, 4, 1, 6},
    {2, 4, 4, 3, 5, 2, 7, 8},
    {4, 0, 5, 3, 8, 6, 2, 3},
    {3, 4, 5, 4, 3, 5, 6, 7},
};
const Row L_9[9] = {
    {0, 1, 1, 5, 3, 8, 6, 4},
    {1, 2, 2, 0, 4, 6, 2, 5},
    {2, 4, 3, 0, 5, 1, 6, 7},
    {0, 3, 4, 1, 8, 0, 4, 7},
    {3, 1, 2, 1, 5, 3, 0, 1},
    {3, 2, 3, 2, 7, 4, 1, 2},
    {4, 1, 5, 0, 8, 2, 1, 0},
    {3, 4, 4, 3, 3, 5, 2, 8},
    {0, 4, 5, 4, 0, 3, 7, 6},
};
const Row L_a[9] = {
    {0, 1, 1, 0, 3, 2, 1, 6},
    {1, 2, 2, 0, 4, 0, 2, 5},
    {2, 0, 3, 0, 7, 1, 0, 3},
    {0, 4, 3, 1, 2, 0, 6, 7},
    {3, 1, 2, 5, 5, 8, 6, 1},
    {3, 2, 4, 2, 8, 4, 1, 7},
    {4, 1, 5, 1, 8, 3, 0, 4},
    {2, 4, 4, 3, 5, 2, 3, 8},
    {3, 4, 5, 4, 4, 5, 7, 6},
};
const Row L_c[9] = {
    {0, 1, 1, 0, 3, 2, 1, 4},
    {1, 2, 5, 0, 6, 0, 2, 8},
    {2, 0, 4, 0, 8, 1, 0, 7},
    {0, 3, 3, 1, 7, 0, 4, 5},
    {3, 1, 2, 1, 5, 3, 0, 6},
    {3, 4, 3, 2, 3, 4, 6, 7},
    {4, 1, 5, 2, 8, 5, 4, 1},
    {0, 4, 4, 3, 2, 3, 5, 8},
    {2, 4, 5, 4, 1, 2, 7, 6},
};

// ---------------------------------------------------------------------------
// Base hulls.

// Writes one base hull from a table: the vertex ring in list order, nf face
// cells and ne edge cells taken from the free lists in order, then the rows.
// The last row that names a face or vertex decides its FEDGE or VEDGE.
// The cells get the marks of a hull at rest (see ch3d_hull.h), and every
// vertex a VEDGE of the hull at it.
void Set(CH3D_Context& c, int nv, const int* verts, int nf, int* faces, int ne,
         int* edges, const Row* table) {
  for (int i = 0; i < nv; ++i) {
    c.VNEXT[verts[i]] = verts[(i + 1) % nv];
    c.VPREV[verts[i]] = verts[(i + nv - 1) % nv];
  }
  for (int i = 0; i < nf; ++i) faces[i] = TakeFace(c);
  for (int i = 0; i < ne; ++i) edges[i] = TakeEdge(c);
  for (int j = 0; j < ne; ++j) {
    const Row& r = table[j];
    const int e = edges[j];
    c.V1[e] = verts[r.v1];
    c.V2[e] = verts[r.v2];
    c.F1[e] = faces[r.f1];
    c.F2[e] = faces[r.f2];
    c.FEDGE[c.F1[e]] = e;
    c.FEDGE[c.F2[e]] = e;
    c.EMARK[e] = kEdgeOld;
    c.FMARK[c.F1[e]] = kFaceUnasked;
    c.FMARK[c.F2[e]] = kFaceUnasked;
    c.VEDGE[c.V1[e]] = e;
    c.VEDGE[c.V2[e]] = e;
    c.W1[e] = edges[r.w1];
    c.W2[e] = edges[r.w2];
    c.W3[e] = edges[r.w3];
    c.W4[e] = edges[r.w4];
  }
}

void SetTetrahedron(CH3D_Context& c, const int verts[4], bool rightHanded) {
  int faces[4], edges[6];
  Set(c, 4, verts, 4, faces, 6, edges, rightHanded ? R_0 : L_0);
}

void SetBipyramid(CH3D_Context& c, const int verts[5], const Row* table) {
  int faces[6], edges[9];
  Set(c, 5, verts, 6, faces, 9, edges, table);
}

// ---------------------------------------------------------------------------
// Point order.

// The precondition of Sort_X's counting path: ORDER[lo..hi-1] holds the
// points in ascending key order.  CH3D leaves ORDER so before the sort
// (see CH3DWith): ORDER[i] = i with the keys NAME[i] = i, or sorted by the
// caller's keys, which are distinct.
#ifndef NDEBUG
bool InKeyOrder(const CH3D_Context& c, uint32_t lo, uint32_t hi) {
  for (uint32_t i = lo + 1; i < hi; ++i)
    if (c.NAME[c.ORDER[i - 1]] >= c.NAME[c.ORDER[i]]) return false;
  return true;
}
#endif

}  // namespace

// Sort_X by counting, when the x coordinates span less than four places
// per point: with the points in ascending key order (InKeyOrder), points
// of equal x are placed in descending key order by taking them from the
// back.  The counts live in FMARK and the points are read from a copy in
// GROUP; both are written anew before the construction reads them (Set
// marks every face it takes, and the groups are listed in GROUP).
bool CountSort_X(CH3D_Context& c, uint32_t lo, uint32_t hi) {
  const int32_t* X = c.X;
  if (hi <= lo) return false;
  assert(InKeyOrder(c, lo, hi));
  int32_t lowest = X[c.ORDER[lo]], highest = lowest;
  for (uint32_t i = lo + 1; i < hi; ++i) {
    const int32_t x = X[c.ORDER[i]];
    lowest = std::min(lowest, x);
    highest = std::max(highest, x);
  }
  const int64_t span = int64_t{highest} - lowest;
  if (span >= 4 * int64_t{hi - lo} || span >= int64_t{c.MAXF}) return false;
  int32_t* start = c.FMARK;
  std::fill(start, start + span + 1, 0);
  for (uint32_t i = lo; i < hi; ++i) ++start[X[c.ORDER[i]] - lowest];
  int32_t at = static_cast<int32_t>(lo);
  for (int64_t k = 0; k <= span; ++k) {
    const int32_t count = start[k];
    start[k] = at;
    at += count;
  }
  std::copy(c.ORDER + lo, c.ORDER + hi, c.GROUP + lo);
  for (uint32_t i = hi; i-- > lo;) {
    const int p = c.GROUP[i];
    c.ORDER[start[X[p] - lowest]++] = p;
  }
  return true;
}

namespace {

// Sorts ORDER[lo..hi-1] (0-based, hi exclusive) by x ascending, equal x by
// key descending.  Keys are distinct, so the result is unique: by counting
// when CountSort_X applies, else by comparison.
void Sort_X(CH3D_Context& c, uint32_t lo, uint32_t hi) {
  if (CountSort_X(c, lo, hi)) return;
  const int32_t* X = c.X;
  const uint32_t* NAME = c.NAME;
  std::sort(c.ORDER + lo, c.ORDER + hi, [X, NAME](int p, int q) {
    if (X[p] != X[q]) return X[p] < X[q];
    return NAME[p] > NAME[q];
  });
}

void Sort_NAME(CH3D_Context& c, uint32_t lo, uint32_t hi) {
  const uint32_t* NAME = c.NAME;
  std::sort(c.ORDER + lo, c.ORDER + hi,
            [NAME](int p, int q) { return NAME[p] < NAME[q]; });
}

// The five-point case: which faces of the tetrahedron P0..P3 the last point
// in x order sees decides the whole hull.
template <class A>
void CH5P(CH3D_Context& c) {
  const int* P = c.ORDER;
  const int q = Orientation<A>(c, P[0], P[1], P[2], P[3]);
  int mask = 0;
  for (int t = 0; t < 4; ++t) {
    const int m = Orientation<A>(c, P[CW_V_T[t][0]], P[CW_V_T[t][1]],
                              P[CW_V_T[t][2]], P[4]);
    if (m == q) mask |= 1 << t;
  }
  const bool right = q > 0;
  const int all[5] = {P[0], P[1], P[2], P[3], P[4]};
  const Row* table = nullptr;
  switch (mask) {
    case 0x2: table = right ? R_2 : L_2; break;
    case 0x4: table = right ? R_4 : L_4; break;
    case 0x5: table = right ? R_5 : L_5; break;
    case 0x6: table = right ? R_6 : L_6; break;
    case 0x8: table = right ? R_8 : L_8; break;
    case 0x9: table = right ? R_9 : L_9; break;
    case 0xa: table = right ? R_a : L_a; break;
    case 0xc: table = right ? R_c : L_c; break;
    case 0x7: {
      const int v[4] = {P[0], P[4], P[2], P[3]};
      SetTetrahedron(c, v, right);
      return;
    }
    case 0xd: {
      const int v[4] = {P[0], P[1], P[4], P[3]};
      SetTetrahedron(c, v, right);
      return;
    }
    case 0xe: {
      const int v[4] = {P[0], P[1], P[2], P[4]};
      SetTetrahedron(c, v, right);
      return;
    }
    default:
      Error(right ? "unexpected right-handed system in CH5P."
                  : "unexpected left-handed system in CH5P.");
  }
  SetBipyramid(c, all, table);
}

// ---------------------------------------------------------------------------
// Output lists.

// Appends to list the cells 0..n-1 of class 3, then 2, then 1; returns the
// count of class 3 and sets *all to the total.  Then rewrites the marks as
// positions (-1 for cells not listed) and pads the list with -1.
uint32_t ListByClass(int32_t* marks, int32_t* list, uint32_t n, uint32_t* all) {
  // Marks are 0 to 3.  One pass counts the classes, a second one puts each
  // cell at the next place of its class and turns its mark into it.
  uint32_t size[4] = {0, 0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) ++size[marks[i] & 3];
  uint32_t next[4] = {0, size[3] + size[2], size[3], 0};
  const uint32_t count = size[3] + size[2] + size[1];
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t cls = marks[i] & 3;
    if (cls == 0) {
      marks[i] = -1;
      continue;
    }
    const uint32_t j = next[cls]++;
    list[j] = static_cast<int32_t>(i);
    marks[i] = static_cast<int32_t>(j);
  }
  std::fill(list + count, list + n, -1);
  *all = count;
  return size[3];
}

template <class A>
void BuildLists(CH3D_Context& c, int start) {
  int32_t* vmark = c.GROUP;
  std::fill(vmark, vmark + c.MAXV, 0);
  int u = start;
  do {
    vmark[u] = 1;
    u = c.VNEXT[u];
  } while (u != start);

  std::fill(c.EMARK, c.EMARK + c.MAXE, 1);
  for (int e = c.IEFREE; e >= 0; e = c.V1[e]) c.EMARK[e] = 0;
  std::fill(c.FMARK, c.FMARK + c.MAXF, 1);
  for (int f = c.IFFREE; f >= 0; f = c.FEDGE[f]) c.FMARK[f] = 0;

  for (uint32_t fu = 0; fu < c.MAXF; ++fu) {
    const int f = static_cast<int>(fu);
    if (c.FMARK[f] != 1) continue;
    int P[3];
    FaceVertices(c, f, P);
    if (A::Exact2(P[0], P[1], P[2], c.X, c.Y) == 0 &&
        A::Exact2(P[0], P[1], P[2], c.Z, c.X) == 0 &&
        A::Exact2(P[0], P[1], P[2], c.Y, c.Z) == 0)
      continue;
    c.FMARK[f] = 3;
    for (int i = 0; i < 3; ++i) vmark[P[i]] |= 2;
    int E[3];
    FaceEdges(c, f, E);
    for (int i = 0; i < 3; ++i) c.EMARK[E[i]] |= 2;
  }

  c.NOFV = ListByClass(c.GROUP, c.ORDER, c.MAXV, &c.NALLV);
  c.NOFE = ListByClass(c.EMARK, c.ESTACK, c.MAXE, &c.NALLE);
  c.NOFF = ListByClass(c.FMARK, c.FSTACK, c.MAXF, &c.NALLF);
}

// The construction after the sort and the free lists: the five-point case,
// or base hulls of four and three points merged pairwise; then the lists.
template <class A>
void BuildHull(CH3D_Context& c, uint32_t NOFP) {
  if (NOFP == 5) {
    CH5P<A>(c);
    BuildLists<A>(c, c.ORDER[0]);
    return;
  }

  const uint32_t g3 = (4 - NOFP % 4) % 4;
  const uint32_t g4 = (NOFP - 3 * g3) / 4;
  for (uint32_t k = 0; k < g4; ++k) {
    const int* p = c.ORDER + 4 * k;
    const int v[4] = {p[0], p[1], p[2], p[3]};
    SetTetrahedron(c, v, Orientation<A>(c, v[0], v[1], v[2], v[3]) > 0);
    c.GROUP[k] = v[0];
  }
  for (uint32_t j = 0; j < g3; ++j) {
    const int* p = c.ORDER + 4 * g4 + 3 * j;
    const int v[3] = {p[0], p[1], p[2]};
    int faces[2], edges[3];
    Set(c, 3, v, 2, faces, 3, edges, DIHED);
    c.GROUP[g4 + j] = v[0];
  }

  // Balanced bottom-up merging; an odd last hull is carried to the next pass.
  uint32_t m = g4 + g3;
  while (m > 1) {
    for (uint32_t k = 1; k < m; k += 2) {
      MERGCH<A>(c, c.GROUP[k - 1], c.GROUP[k]);
      c.GROUP[(k - 1) / 2] = c.GROUP[k - 1];
    }
    if (m % 2 == 1) {
      c.GROUP[(m - 1) / 2] = c.GROUP[m - 1];
      m = (m - 1) / 2 + 1;
    } else {
      m = m / 2;
    }
  }
  BuildLists<A>(c, c.GROUP[0]);
}

// BuildHull in a native arithmetic, reading the keys as CH3D set them.
template <template <class> class Native>
void BuildHullKeyed(CH3D_Context& c, uint32_t NOFP, int NAMED) {
  if (NAMED == 0)
    BuildHull<Native<IndexKeys>>(c, NOFP);
  else
    BuildHull<Native<NamedKeys>>(c, NOFP);
}

// The one place that picks the arithmetic of a hull: the narrow signs only
// for points that fit them (see kNarrowSpan), which a test may also force.
Arithmetic ChooseArithmetic(const CH3D_Context& c, uint32_t NOFP,
                            Arithmetic requested) {
  if (requested == Arithmetic::Automatic)
    return FitsNarrow(c.X, c.Y, c.Z, NOFP) ? Arithmetic::Narrow
                                           : Arithmetic::Wide;
  assert(requested != Arithmetic::Narrow || FitsNarrow(c.X, c.Y, c.Z, NOFP));
  return requested;
}

}  // namespace

void CH3DWith(CH3D_Context* ctx, uint32_t NOFP, int NAMED,
              Arithmetic arithmetic) {
  CH3D_Context& c = *ctx;
  if (NOFP <= 3 || NOFP > c.MAXV) Error("bad number of points.");
  for (uint32_t i = 0; i < NOFP; ++i) c.ORDER[i] = static_cast<int32_t>(i);
  if (NAMED != 0) {
    // Leaves ORDER in ascending key order, as CountSort_X expects.
    Sort_NAME(c, 0, NOFP);
    for (uint32_t i = 1; i < NOFP; ++i)
      if (c.NAME[c.ORDER[i - 1]] == c.NAME[c.ORDER[i]])
        Error("bad value of \"NAME\".");
  } else {
    // The keys IndexKeys reads without NAME; ORDER is in their order.
    for (uint32_t i = 0; i < NOFP; ++i) c.NAME[i] = i;
  }

  Sort_X(c, 0, NOFP);
  std::iota(c.FEDGE, c.FEDGE + (c.MAXF - 1), 1);
  c.FEDGE[c.MAXF - 1] = -1;
  c.IFFREE = 0;
  std::iota(c.V1, c.V1 + (c.MAXE - 1), 1);
  c.V1[c.MAXE - 1] = -1;
  c.IEFREE = 0;

  switch (ChooseArithmetic(c, NOFP, arithmetic)) {
    case Arithmetic::Narrow: BuildHullKeyed<NarrowArithmetic>(c, NOFP, NAMED); break;
    case Arithmetic::Wide: BuildHullKeyed<WideArithmetic>(c, NOFP, NAMED); break;
    default: BuildHull<BytesArithmetic>(c, NOFP); break;
  }
}

}  // namespace ch3d_internal

// ---------------------------------------------------------------------------
// Public interface.

using ch3d_internal::Error;

namespace {

// Cell capacities per point.  While a merge builds its band, both old hulls
// are still whole, and every band triangle is a face of the merged hull:
// with N points at most (2N - 4) + (2N - 4) faces and (3N - 6) + (2N - 4)
// edges are in use at once.  The band can be that long when an old hull is
// wrapped along a path of its edges (each such edge then borders two band
// triangles), as with many collinear points, so three faces and four edges
// per point are not enough.
constexpr uint32_t kFacesPerPoint = 4;
constexpr uint32_t kEdgesPerPoint = 5;

}  // namespace

CH3D_Context* InitCH3D(uint32_t MAXV) {
  if (MAXV < 4 || 57ull * MAXV > 1073741823ull)
    Error("no applicable memory for CH3D.");
  CH3D_Context* c =
      static_cast<CH3D_Context*>(std::malloc(sizeof(CH3D_Context)));
  if (c == nullptr) Error("no applicable memory for CH3D.");
  const size_t n = MAXV;
  c->X = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
  if (c->X == nullptr) Error("no applicable memory for CH3D.");
  c->Y = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
  if (c->Y == nullptr) Error("no applicable memory for CH3D.");
  c->Z = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
  if (c->Z == nullptr) Error("no applicable memory for CH3D.");
  const size_t blockUnits = 2 + kFacesPerPoint + 8 * kEdgesPerPoint + 6 +
                            2 * kEdgesPerPoint + 2 * kFacesPerPoint;
  int32_t* block =
      static_cast<int32_t*>(std::malloc(blockUnits * n * sizeof(int32_t)));
  if (block == nullptr) Error("no applicable memory for CH3D.");

  c->MAXV = MAXV;
  c->MAXF = kFacesPerPoint * MAXV;
  c->MAXE = kEdgesPerPoint * MAXV;
  int32_t* next = block;
  auto carve = [&next, n](size_t units) {
    int32_t* p = next;
    next += units * n;
    return p;
  };
  c->NAME = reinterpret_cast<uint32_t*>(carve(1));
  c->VEDGE = carve(1);
  c->FEDGE = carve(kFacesPerPoint);
  c->V1 = carve(kEdgesPerPoint);
  c->V2 = carve(kEdgesPerPoint);
  c->F1 = carve(kEdgesPerPoint);
  c->F2 = carve(kEdgesPerPoint);
  c->W1 = carve(kEdgesPerPoint);
  c->W2 = carve(kEdgesPerPoint);
  c->W3 = carve(kEdgesPerPoint);
  c->W4 = carve(kEdgesPerPoint);
  c->GROUP = carve(1);
  c->ORDER = carve(1);
  c->VNEXT = carve(1);
  c->VPREV = carve(1);
  c->SNEXT = carve(1);
  c->SPREV = carve(1);
  c->EMARK = carve(kEdgesPerPoint);
  c->ESTACK = carve(kEdgesPerPoint);
  c->FMARK = carve(kFacesPerPoint);
  c->FSTACK = carve(kFacesPerPoint);
  return c;
}

void TermCH3D(CH3D_Context* ctx) {
  // NAME is the start of the one block of engine arrays.
  std::free(ctx->NAME);
  std::free(ctx->Z);
  std::free(ctx->Y);
  std::free(ctx->X);
  std::free(ctx);
}

void CH3D(CH3D_Context* ctx, uint32_t NOFP, int NAMED) {
  ch3d_internal::CH3DWith(ctx, NOFP, NAMED, ch3d_internal::Arithmetic::Automatic);
}

void CH3D_f2p(const CH3D_Context* ctx, int k, int P[3]) {
  ch3d_internal::FaceVertices(*ctx, ctx->FLIST[k], P);
}

void CH3D_e2p(const CH3D_Context* ctx, int k, int P[2]) {
  const int e = ctx->ELIST[k];
  P[0] = ctx->V1[e];
  P[1] = ctx->V2[e];
}

void CH3D_f2e(const CH3D_Context* ctx, int k, int E[3]) {
  ch3d_internal::FaceEdges(*ctx, ctx->FLIST[k], E);
}
