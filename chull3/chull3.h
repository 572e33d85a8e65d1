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
// The engine's building blocks.  The programs need only chull3; these are
// declared for the engine's own tests.

// A 1-based view of a caller's array: v(k) is element k-1.
struct CHULL3_Vec {
  int* p;
  int& operator()(int k) const { return p[k - 1]; }
};

// The structure arguments, in their fixed order.
struct CHULL3_Cells {
  CHULL3_Vec IHULL, VEDGE, FEDGE, V1, V2, F1, F2, W1, W2, W3, W4;
};

// Cell storage.
void KINIT(const CHULL3_Cells& S);
int KNEWE(const CHULL3_Cells& S);
int KNEWF(const CHULL3_Cells& S);
void KEBACK(int e, const CHULL3_Cells& S);
void KFBACK(int f, const CHULL3_Cells& S);

// Face queries: P[0..2] the vertices, E[0..2] the edges of face f.
void VONF3(int f, int P[3], const CHULL3_Cells& S);
void EONF3(int f, int E[3], const CHULL3_Cells& S);

// Sets EMARK and FMARK to 0 for every edge and face of the hull whose
// vertex ring holds IV.
void CCLEAR(int IV, CHULL3_Vec VNEXT, CHULL3_Vec EMARK, CHULL3_Vec FMARK,
            const CHULL3_Cells& S);

// Sort.
bool LARGER(int I, int J, CHULL3_Vec KEY, CHULL3_Vec NAME);
void HPSORT(int N, CHULL3_Vec KEY, CHULL3_Vec NAME, CHULL3_Vec ORDER);

// Base hulls.
void CH4P(int K, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z, CHULL3_Vec NAME,
          const CHULL3_Cells& S, CHULL3_Vec ORDER, CHULL3_Vec VNEXT,
          CHULL3_Vec VPREV);
void TETRA(const int P[4], const CHULL3_Cells& S);
void CH3P(int K, const CHULL3_Cells& S, CHULL3_Vec ORDER, CHULL3_Vec VNEXT,
          CHULL3_Vec VPREV);
void DIHED(const int P[3], const CHULL3_Cells& S);

// The work arrays of a merge.
struct CHULL3_Work {
  CHULL3_Vec ORDER, VNEXT, VPREV, SNEXT, SPREV, EMARK, ESTACK, FMARK, FSTACK;
};

// Merge of the hull whose first vertex is I with the hull whose first
// vertex is J (every point of I's hull precedes every point of J's hull in
// sort order).
void MERGCH(int I, int J, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
            CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W);
void SHADOW(int IV, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec NAME, int& IVMAX,
            const CHULL3_Cells& S, CHULL3_Vec ORDER, CHULL3_Vec SNEXT,
            CHULL3_Vec SPREV);
void COMTAN(CHULL3_Vec SNEXT, CHULL3_Vec SPREV, int IL, int JR, CHULL3_Vec X,
            CHULL3_Vec Y, CHULL3_Vec NAME, int& IOUT, int& JOUT);
void GCYLIN(int IB, int JB, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
            CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W);
void DELETE(int IF, CHULL3_Vec LIST, const CHULL3_Work& W,
            const CHULL3_Cells& S);
void DELALL(int IV, int IF, CHULL3_Vec LIST, const CHULL3_Work& W,
            const CHULL3_Cells& S);

// Multi-word integers: word 1 the word count N, word 2 the sign (-1, 0, +1),
// words 3..N the magnitude in base 2^30, least significant digit first.
void LTRANS(int I, CHULL3_Vec L, int N);
void EXADD(CHULL3_Vec A, CHULL3_Vec B, CHULL3_Vec C);
void EXSUB(CHULL3_Vec A, CHULL3_Vec B, CHULL3_Vec C);
int LHALF(CHULL3_Vec L, int I);
void EXMULT(CHULL3_Vec A, CHULL3_Vec B, CHULL3_Vec C);
// Conversions between multi-word integers and single-precision reals, for
// inspecting values; nothing in the engine needs them.
float FLOATL(CHULL3_Vec L);
void LTRANF(float A, CHULL3_Vec L, int N);

// Exact signs.
int ISD1S(int A1, int A2);
int JSD1S(const int IJ[2], CHULL3_Vec P);
int ISD1SS(const int A[3], const int B[3]);
int JSD1SS(const int IJK[3], CHULL3_Vec P, CHULL3_Vec Q);
int JD1SSS(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z);

// Filter and perturbed predicates.
void SORTBN(int N, const int* IN, CHULL3_Vec KEY, int* OUT, int& IS);
void SFILT(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z, int& IS);
// +1 when IP[3] lies on the side of the plane (IP[0], IP[1], IP[2]) towards
// which (P1 - P0) x (P2 - P0) points, -1 otherwise; never 0.
int JORSSS(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
           CHULL3_Vec NAME);
// True when K lies left of the directed line I -> J in the plane (P, Q).
bool ITLEFT(int I, int J, int K, CHULL3_Vec P, CHULL3_Vec Q, CHULL3_Vec NAME);
