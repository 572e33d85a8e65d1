// The engine's building blocks, for the engine itself and its tests; a
// caller needs only chull3.h.  Only the engine's sources and the test-only
// target chull3_internals see this directory.  Those marked "reference" are
// not called by chull3 (reference_steps.cpp): tests drive them as the
// reference for the driver's own path.
#pragma once

#ifndef CHULL3_INTERNALS
#error "chull3 internals are for the engine and its tests; include chull3.h"
#endif

#include "chull3.h"

namespace chull3_internal {
// Writes line and a newline to standard error and ends the process with
// exit status 1.
[[noreturn]] void FailLine(const char* line);
}  // namespace chull3_internal

// Cell storage.  Cells are taken and given back inline: the band and the
// deletion do so at every step.
void KINIT(const CHULL3_Cells& S);

inline int KNEWE(const CHULL3_Cells& S) {
  int e = S.IHULL(5);
  if (e == 0) chull3_internal::FailLine("Error in KNEWE: No more edge cell.");
  S.IHULL(5) = S.V1(e);
  return e;
}

inline int KNEWF(const CHULL3_Cells& S) {
  int f = S.IHULL(4);
  if (f == 0) chull3_internal::FailLine("Error in KNEWF: No more face cell.");
  S.IHULL(4) = S.FEDGE(f);
  return f;
}

inline void KEBACK(int e, const CHULL3_Cells& S) {
  S.V1(e) = S.IHULL(5);
  S.IHULL(5) = e;
}

inline void KFBACK(int f, const CHULL3_Cells& S) {
  S.FEDGE(f) = S.IHULL(4);
  S.IHULL(4) = f;
}

// E[0..2] = the edges of face f in boundary order, E[0] = FEDGE(f).  Inline
// for the deletion's fill.
inline void EONF3(int f, int E[3], const CHULL3_Cells& S) {
  E[0] = S.FEDGE(f);
  E[1] = S.F1(E[0]) == f ? S.W1(E[0]) : S.W3(E[0]);
  E[2] = S.F1(E[1]) == f ? S.W1(E[1]) : S.W3(E[1]);
}

// Sets EMARK and FMARK to 0 for every edge and face of the hull whose
// vertex ring holds IV (reference).
void CCLEAR(int IV, CHULL3_Vec VNEXT, CHULL3_Vec EMARK, CHULL3_Vec FMARK,
            const CHULL3_Cells& S);

// Sort.  LARGER is inline: the silhouette walk asks it at every vertex.
inline bool LARGER(int I, int J, CHULL3_Vec KEY, CHULL3_Vec NAME) {
  return KEY(I) > KEY(J) || (KEY(I) == KEY(J) && NAME(I) <= NAME(J));
}
// The heap sort by KEY, then NAME (reference).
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
// sort order), and its steps.  All but COMTAN are reference.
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

// Multi-word integers (reference): word 1 the word count N, word 2 the sign
// (-1, 0, +1), words 3..N the magnitude in base 2^30, least significant
// digit first.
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

namespace chull3_internal {

// Which arithmetic the merges of a chull3 call use.  Automatic is what
// chull3 does (narrow when every coordinate span is within kNarrowDiff, else
// wide); the others force one, so that tests can hold each against the
// other and against the step-by-step MERGCH on whole hulls.  Narrow may be
// forced only on points whose spans are within the bound (asserted).
enum class Arithmetic { Automatic, Narrow, Wide };
void CHULL3With(const CHULL3_Args& a, Arithmetic arithmetic);

}  // namespace chull3_internal
