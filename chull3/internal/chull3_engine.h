// What the engine's sources share beyond the building blocks: the failure
// lines, walks about a vertex, and the merge's steps with the record of
// how a merge may work, which the driver decides and the step-by-step
// reference routines fix to the plain way.
#pragma once

#include "chull3_internal.h"

namespace chull3_internal {

// ---------------------------------------------------------------------------
// Failure lines on standard error (messages.cpp; FailLine, which the cell
// routines need, is declared with them in chull3_internal.h).  Every one
// but LTRANS's ends the process with exit status 1.

// Writes v right-aligned in w columns, or w asterisks when it needs more.
void PutField(int v, int w);
[[noreturn]] void Quit();
// Two lines, the second a text followed by one or more numbers in fields.
[[noreturn]] void FailNumbers(const char* line1, const char* text, int width,
                              const int* values, int count);
// The word-count mismatch of the multi-word operations.
[[noreturn]] void FailSizes(const char* line1, int na, int nb);

// ---------------------------------------------------------------------------
// Walking about vertex v from its edge h.

// The other end of h.
inline int OtherEnd(int v, int h, const CHULL3_Cells& S) {
  return S.V1(h) == v ? S.V2(h) : S.V1(h);
}
// Counter-clockwise and clockwise successors of h.
inline int CcwNext(int v, int h, const CHULL3_Cells& S) {
  return S.V1(h) == v ? S.W2(h) : S.W4(h);
}
inline int CwNext(int v, int h, const CHULL3_Cells& S) {
  return S.V1(h) == v ? S.W1(h) : S.W3(h);
}
// The faces after and before h, walking counter-clockwise.
inline int FaceAfter(int v, int h, const CHULL3_Cells& S) {
  return S.V1(h) == v ? S.F2(h) : S.F1(h);
}
inline int FaceBefore(int v, int h, const CHULL3_Cells& S) {
  return S.V1(h) == v ? S.F1(h) : S.F2(h);
}

// ---------------------------------------------------------------------------
// The merge.

// Height of the merge's virtual point over the projections' zero heights.
constexpr int kVirtualHeight = 100;

// How a merge may work: each flag allows a fast path and states the
// precondition its caller guarantees.  All false is the plain step-by-step
// merge (MERGCH), which holds on any pair of hulls.  Merge checks the
// preconditions with assertions (ModeHolds in merge.cpp).
//   marksClear: every edge of both hulls carries EMARK 0, every face an FMARK
//     of 0, 1 or 2 (no deletion or band mark), and ORDER is 0 at every vertex
//     of both rings.  The merge then clears nothing and leaves the merged
//     hull so for the next one, and deletes without a vertex list, which
//     relies on the band's VEDGE rule (merge.cpp).
//   plainKeys: every key of both hulls is at most N, below the virtual
//     point's N + 1, so the four points of every test have distinct keys and
//     the virtual point has the largest.  Then an orientation test does not
//     change when its first three points are rotated, so a face about a
//     vertex can be tested as (vertex, the two neighbours) without VONF3,
//     and a face's upward test does not depend on where the virtual point
//     stands, so it is kept in FMARK (1 up, 2 down, 0 not yet known) for the
//     face's lifetime.
//   narrow: every coordinate span of both hulls' vertices is within
//     kNarrowDiff (and so is kVirtualHeight), so the searches test with the
//     narrow expansion without checking each test's differences.
struct MergeMode {
  bool marksClear, plainKeys, narrow;
};
constexpr MergeMode kPlainMerge{false, false, false};

// The phases of a merge (MERGCH, SHADOW, GCYLIN in mode kPlainMerge).  FMARK
// is read by Shadow only with plainKeys.
void Merge(int I, int J, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
           CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W,
           MergeMode mode);
void Shadow(int IV, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec NAME, int& IVMAX,
            const CHULL3_Cells& S, CHULL3_Vec ORDER, CHULL3_Vec SNEXT,
            CHULL3_Vec SPREV, CHULL3_Vec FMARK, MergeMode mode);
void Cylinder(int IB, int JB, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
              CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W,
              MergeMode mode);

// The fill of every deletion: pushes face IF and every face reachable from
// it across unmarked edges onto FSTACK, and the crossed edges onto ESTACK,
// marking all of them deleted (-1); ietop and iftop count them.
void DeleteRegion(int IF, const CHULL3_Work& W, const CHULL3_Cells& S,
                  int& ietop, int& iftop);
// Gives the stacked cells back, faces then edges in stack order, and
// unlinks the nlist vertices of LIST from their ring.
void ReleaseRegion(CHULL3_Vec LIST, int nlist, int ietop, int iftop,
                   const CHULL3_Work& W, const CHULL3_Cells& S);

}  // namespace chull3_internal
