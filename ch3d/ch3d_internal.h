// The engine's internal routines, shared by ch3d.cpp and its tests only.
// Programs include ch3d.h.
#ifndef CH3D_CH3D_INTERNAL_H
#define CH3D_CH3D_INTERNAL_H

#include <cstdint>

#include "ch3d.h"

namespace ch3d_internal {

// Byte integers: two's complement, least significant byte first, formed
// with 32-bit intermediate sums only.  out = a x b (8 bytes), a x b x c
// (12 bytes), and the determinant of the rows (X, Y, Z) of the points i, j,
// k (13 bytes).  Exact for every int32 input.
void Mul_2(int32_t a, int32_t b, unsigned char out[8]);
void Mul_3(int32_t a, int32_t b, int32_t c, unsigned char out[12]);
void Det(int i, int j, int k, const int32_t* X, const int32_t* Y,
         const int32_t* Z, unsigned char out[13]);

// Exact signs from the byte integers: det[q1-q0; q2-q0; q3-q0] and the 2D
// orientation of a, b, c in (P, Q); -1, 0 or +1.
int JD1SSS(const int q[4], const int32_t* X, const int32_t* Y,
           const int32_t* Z);
int JSD1SS(int a, int b, int c, const int32_t* P, const int32_t* Q);

// The perturbed signs (never 0) on the byte integers, with the extended
// precision filter in front of the exact 3D sign.
int ITLEFT(int a, int b, int c, const int32_t* P, const int32_t* Q,
           const uint32_t* NAME);
int JORSSS(const int q[4], const int32_t* X, const int32_t* Y,
           const int32_t* Z, const uint32_t* NAME);

// The native-integer signs the engine decides with.  Narrow: int64, exact
// while no two coordinates of one axis differ by more than kNarrowSpan
// (see ch3d.cpp for the bound).  Wide: __int128, exact for every int32
// input.  Orient3 is the sign of det[q1-q0; q2-q0; q3-q0], Orient2 the 2D
// orientation of a, b, c in (P, Q).
constexpr int64_t kNarrowSpan = int64_t{1} << 20;
int NarrowOrient3(int a, int b, int c, int d, const int32_t* X,
                  const int32_t* Y, const int32_t* Z);
int NarrowOrient2(int a, int b, int c, const int32_t* P, const int32_t* Q);
int WideOrient3(int a, int b, int c, int d, const int32_t* X,
                const int32_t* Y, const int32_t* Z);
int WideOrient2(int a, int b, int c, const int32_t* P, const int32_t* Q);

// True when points 0..n-1 fit the narrow signs: on every axis the largest
// coordinate minus the smallest is at most kNarrowSpan.
bool FitsNarrow(const int32_t* X, const int32_t* Y, const int32_t* Z,
                uint32_t n);

// Which arithmetic CH3D builds a hull with.  Automatic is what CH3D does
// (narrow when the points fit it, else wide); the others force one, so that
// tests can hold the fast signs against the byte integers on whole hulls.
enum class Arithmetic { Automatic, Narrow, Wide, Bytes };
void CH3DWith(CH3D_Context* ctx, uint32_t NOFP, int NAMED,
              Arithmetic arithmetic);

}  // namespace ch3d_internal

#endif
