// CHULL3: exact convex hull of 6 or more integer points in three dimensions.
//
// The engine owns no memory.  The caller hands it 26 arrays of 32-bit
// integers and gets the hull back in them as a winged-edge structure of
// triangular faces.  Inside the engine every array counts from 1 and the
// number 0 means "none" or "end of list": entry k of an engine array is
// element k-1 of the caller's C array.  So point k is X[k-1], Y[k-1], ...,
// edge cell e is V1[e-1], V2[e-1], ..., and a stored cell or point number
// n refers to element n-1 of the corresponding array.
//
// Sizes (MAXV = IHULL[0], which the caller sets to NOFP + 1):
//   MAXF = 4 * MAXV face cells, MAXE = 5 * MAXV edge cells.  A merge's band
//   can pass one vertex more than once (all-collinear runs of points do,
//   under the perturbation), so the old hulls and the band together can need
//   more than 3 * MAXV faces and 4 * MAXV edges; the extra cells only extend
//   the free lists, so cells are handed out in the same order as with fewer.
//
// Every failure writes one or two fixed lines to standard error and ends
// the process with exit status 1; chull3 returns only on success.
#pragma once

#include <cstdint>

// Control block IHULL, nine words (listed by 1-based word number):
//   1 MAXV    set by the caller: vertex-cell capacity, at least NOFP + 1
//   2 MAXF    CHULL3_FACES_PER_V * MAXV
//   3 MAXE    CHULL3_EDGES_PER_V * MAXV
//   4 IFFREE  head of the free face list (chained through FEDGE)
//   5 IEFREE  head of the free edge list (chained through V1)
//   6         unused
//   7 NOFP    copy of the point count
//   8         unused
//   9 IVSTAR  first vertex of the final hull's VNEXT ring
constexpr int CHULL3_IHULL_WORDS = 9;

// Face and edge cells per vertex cell: MAXF = CHULL3_FACES_PER_V * MAXV and
// MAXE = CHULL3_EDGES_PER_V * MAXV.
constexpr int CHULL3_FACES_PER_V = 4;
constexpr int CHULL3_EDGES_PER_V = 5;

// Largest coordinate magnitude the exact arithmetic is sized for (2^28 - 1).
constexpr int CHULL3_MAX_COORD = 268435455;

// The 26 arrays of a chull3 call.  "MAXV", "MAXF", "MAXE" give the number
// of entries to allocate.  Winged-edge conventions (all numbers 1-based):
// edge e runs from V1(e) to V2(e); F1(e) is the face whose counter-clockwise
// boundary (seen from outside) runs V2 -> V1 along e, F2(e) the face that
// runs V1 -> V2; W1(e) follows e on F1, W4(e) precedes e on F1, W3(e)
// follows e on F2, W2(e) precedes e on F2.  The vertices of face f: with
// e = FEDGE(f), if F1(e) = f they are V2(e), V1(e) and the far end of W1(e),
// otherwise V1(e), V2(e) and the far end of W3(e); they run
// counter-clockwise seen from outside.
struct CHULL3_Args {
  int* NOFP;    // 1 entry, in: number of points (at least 6)
  int* X;       // MAXV, in: x; entry NOFP+1 is overwritten (work point)
  int* Y;       // MAXV, in: y; entry NOFP+1 is overwritten
  int* Z;       // MAXV, in: z; never written
  int* NAME;    // MAXV, in: tie-break keys, smaller first; replaced by
                //   1..NOFP when two are equal; entry NOFP+1 set to NOFP+1
  int* IHULL;   // 9, control block above (word 1 in, the rest out)
  int* VEDGE;   // MAXV, out: one edge at each hull vertex
  int* FEDGE;   // MAXF, out: one edge of each face in use; free-list link otherwise
  int* V1;      // MAXE, out: tail of each edge in use; free-list link otherwise
  int* V2;      // MAXE, out: head
  int* F1;      // MAXE, out: face on the V2-to-V1 side
  int* F2;      // MAXE, out: face on the V1-to-V2 side
  int* W1;      // MAXE, out: edge after e on F1
  int* W2;      // MAXE, out: edge before e on F2
  int* W3;      // MAXE, out: edge after e on F2
  int* W4;      // MAXE, out: edge before e on F1
  int* GROUP;   // MAXV, work; entry 1 = IVSTAR at return
  int* ORDER;   // MAXV, work
  int* VNEXT;   // MAXV, out: ring of hull vertices, next
  int* VPREV;   // MAXV, out: ring of hull vertices, previous
  int* SNEXT;   // MAXV, work; at return VUSED: 1 for a hull vertex, else 0
  int* SPREV;   // MAXV, work
  int* EMARK;   // MAXE, work; at return EUSED: 1 for an edge cell in use, else 0
  int* ESTACK;  // MAXE, work
  int* FMARK;   // MAXF, work; at return FUSED: 1 for a face cell in use, else 0
  int* FSTACK;  // MAXF, work
};

// Computes the hull of points 1..NOFP.  The caller sets NOFP, X, Y, Z,
// NAME and IHULL word 1; no array needs clearing, and the same arrays can
// serve the next call unchanged.
void chull3(int& NOFP, int* X, int* Y, int* Z, int* NAME, int* IHULL,
            int* VEDGE, int* FEDGE, int* V1, int* V2, int* F1, int* F2,
            int* W1, int* W2, int* W3, int* W4, int* GROUP, int* ORDER,
            int* VNEXT, int* VPREV, int* SNEXT, int* SPREV, int* EMARK,
            int* ESTACK, int* FMARK, int* FSTACK);
void chull3(const CHULL3_Args& a);

// ---------------------------------------------------------------------------
// Workspace: every array of a call in one allocation.
//
// CHULL3_AllocateWorkspace(MAXV, &w) allocates all 26 arrays for up to
// MAXV - 1 points with the engine's own cell factors: MAXV entries for X, Y,
// Z, NAME, VEDGE, GROUP, ORDER, VNEXT, VPREV, SNEXT, SPREV;
// CHULL3_FACES_PER_V * MAXV for FEDGE, FMARK, FSTACK; CHULL3_EDGES_PER_V *
// MAXV for V1 .. W4, EMARK, ESTACK; one int for NOFP and CHULL3_IHULL_WORDS
// for IHULL, of which it sets word 1 to MAXV.  Nothing else is initialised.
// The arrays lie in one block of about CHULL3_INTS_PER_V ints per vertex,
// each starting on a 64-byte boundary.  w.args is the view to fill and to
// pass to chull3; copying the record copies the view, not the arrays.  It
// returns false, with w emptied, when MAXV is below 1, when MAXV is too
// large for the engine's cell numbers (CHULL3_EDGES_PER_V * MAXV must fit
// an int), or when the memory cannot be had; the caller reports that in its
// own words.  The same workspace serves any number of calls of at most
// MAXV - 1 points each: set *args.NOFP = n and args.IHULL[0] = n + 1 (or
// leave MAXV there) before each call.
//
// Scratch between calls: chull3 writes EMARK, ESTACK and FSTACK before it
// reads them, so once a call's EUSED flags (in EMARK) are no longer needed
// a caller may keep data of its own there until the next call.
// CHULL3_WorkspaceScratch names that space; the two real arrays are
// 8-byte aligned.
//
// CHULL3_FreeWorkspace(&w) frees the block and empties w; freeing an empty
// workspace does nothing.

// Ints per vertex cell over all arrays: 11 of MAXV entries, 3 of
// CHULL3_FACES_PER_V * MAXV and 10 of CHULL3_EDGES_PER_V * MAXV.
constexpr int CHULL3_INTS_PER_V = 11 + 3 * CHULL3_FACES_PER_V + 10 * CHULL3_EDGES_PER_V;

struct CHULL3_Workspace {
  int maxv = 0;            // the capacity allocated for; 0 when empty
  int* block = nullptr;    // the one allocation holding every array
  CHULL3_Args args = {};   // the arrays, in argument order
};

bool CHULL3_AllocateWorkspace(long long MAXV, CHULL3_Workspace* w);
void CHULL3_FreeWorkspace(CHULL3_Workspace* w);

// The space a caller may use between calls (see above).
struct CHULL3_Scratch {
  double* reals[2];   // EMARK and ESTACK seen as reals, realCount each
  long long realCount;
  int* ints;          // FSTACK, intCount entries
  long long intCount;
};
CHULL3_Scratch CHULL3_WorkspaceScratch(const CHULL3_Workspace& w);

// ---------------------------------------------------------------------------
// Reading the result: the vertices of a face cell by the engine's own rule.

// A 1-based view of a caller's array: v(k) is element k-1.
struct CHULL3_Vec {
  int* p;
  int& operator()(int k) const { return p[k - 1]; }
};

// The structure arguments, in their fixed order.
struct CHULL3_Cells {
  CHULL3_Vec IHULL, VEDGE, FEDGE, V1, V2, F1, F2, W1, W2, W3, W4;
};

// P[0..2] = the vertices of face f, counter-clockwise seen from outside.
void VONF3(int f, int P[3], const CHULL3_Cells& S);
