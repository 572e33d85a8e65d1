// CH3D: exact 3D convex hull of 4 or more points with any 32-bit integer
// coordinates.
//
// The engine owns its memory.  A caller creates one context, sized for the
// largest point set of the run, and computes any number of hulls in it:
//
//   CH3D_Context* ctx = InitCH3D(maxPoints);      // at least 4
//   for each object:
//     write the n points to ctx->X[0..n-1], ctx->Y[0..n-1], ctx->Z[0..n-1]
//     CH3D(ctx, n, 0);                            // keys 0..n-1 are set for you
//     read ctx->NOFF, ctx->NOFV, ctx->VLIST, ctx->VINDEX, ...
//     for (k = 0; k < NOFF; ++k) CH3D_f2p(ctx, k, tri);
//   TermCH3D(ctx);
//
// Every failure (capacity out of range, allocation failure, bad point count,
// duplicate keys, corrupted structure) writes one line to standard error and
// ends the process with exit status 1; nothing returns to the caller.
//
// Everything counts from 0.  Point i is vertex cell i.  Degenerate input
// (coincident, collinear or coplanar points) is resolved by a fixed symbolic
// perturbation ordered by the keys in NAME (smaller key first), so the hull
// is always a closed surface of triangles; faces of zero area may appear
// where points are collinear, and the output lists put them last.
//
// The hull is a winged-edge structure.  Edge e runs from V1[e] to V2[e];
// F1[e] is the face whose counter-clockwise boundary (seen from outside)
// runs V2 to V1, F2[e] the face whose boundary runs V1 to V2.  W1[e] follows
// e on F1, W2[e] is the other edge of F2 at V1, W3[e] follows e on F2, W4[e]
// is the other edge of F1 at V2.  VEDGE gives one edge per vertex, FEDGE one
// edge per face.
#ifndef CH3D_CH3D_H
#define CH3D_CH3D_H

#include <cstdint>

// The context: capacities, array pointers and the counts of the last hull.
// X, Y, Z are the caller's input.  The other arrays are the engine's; after
// a CH3D call only VINDEX, VLIST, EINDEX, ELIST, FINDEX, FLIST, the winged
// edge arrays (VEDGE, FEDGE, V1..W4) and VNEXT/VPREV carry results.  CH3D
// reads nothing from an earlier call except X, Y, Z (and NAME when NAMED is
// non-zero), so a caller may use any other array as scratch space between
// two calls once it has read the results it needs (voxbox borrows EINDEX,
// ELIST, SNEXT and SPREV for its box fitting).
//
// Sizes, in entries: MAXV for X, Y, Z, NAME, VEDGE, GROUP/VINDEX,
// ORDER/VLIST, VNEXT, VPREV, SNEXT, SPREV; MAXF = 4 x MAXV for FEDGE,
// FMARK/FINDEX, FSTACK/FLIST; MAXE = 5 x MAXV for V1..W4, EMARK/EINDEX,
// ESTACK/ELIST.  (A merge can hold both old hulls and a band as large as
// the merged hull at once, which needs that much room.)
struct CH3D_Context {
  int32_t* X;        // x coordinate of point i at X[i]; filled by the caller
  int32_t* Y;        // y coordinates; filled by the caller
  int32_t* Z;        // z coordinates; filled by the caller
  uint32_t MAXV;     // capacity in points and vertex cells
  uint32_t MAXF;     // face-cell capacity, 4 x MAXV
  uint32_t MAXE;     // edge-cell capacity, 5 x MAXV
  int32_t IFFREE;    // head of the free face list (through FEDGE); -1 = empty
  int32_t IEFREE;    // head of the free edge list (through V1); -1 = empty
  uint32_t* NAME;    // tie-break key of each point, compared unsigned
  int32_t* VEDGE;    // one edge cell incident to each vertex
  int32_t* FEDGE;    // one edge cell of each face cell
  int32_t* V1;       // tail vertex of each edge cell
  int32_t* V2;       // head vertex
  int32_t* F1;       // face whose boundary runs V2 to V1
  int32_t* F2;       // face whose boundary runs V1 to V2
  int32_t* W1;       // the edge after this one on F1
  int32_t* W2;       // the other edge of F2 at V1
  int32_t* W3;       // the edge after this one on F2
  int32_t* W4;       // the other edge of F1 at V2
  union {
    int32_t* GROUP;  // during construction: first vertex of each partial hull
    int32_t* VINDEX; // on return: position of point i in VLIST, or -1
  };
  union {
    int32_t* ORDER;  // during construction: the points in sorted order
    int32_t* VLIST;  // on return: the hull vertices (point numbers), then -1
  };
  int32_t* VNEXT;    // vertex ring: next vertex (circular)
  int32_t* VPREV;    // vertex ring: previous vertex
  int32_t* SNEXT;    // silhouette ring during a merge: next vertex
  int32_t* SPREV;    // silhouette ring: previous vertex
  union {
    int32_t* EMARK;  // edge marks during construction
    int32_t* EINDEX; // on return: position of edge cell e in ELIST, or -1
  };
  union {
    int32_t* ESTACK; // edge stack of a deletion
    int32_t* ELIST;  // on return: the edge cells in use, then -1
  };
  union {
    int32_t* FMARK;  // face marks during construction
    int32_t* FINDEX; // on return: position of face cell f in FLIST, or -1
  };
  union {
    int32_t* FSTACK; // face stack of a deletion
    int32_t* FLIST;  // on return: the face cells in use, then -1
  };
  // Counts of the last hull.  The lists put first what lies on a face of
  // non-zero area: VLIST[0..NOFV-1] are the vertices of such faces, in
  // ascending point number, followed up to NALLV by the vertices that touch
  // only zero-area faces.  ELIST and FLIST are ordered the same way by cell
  // number; FLIST[0..NOFF-1] are the faces of non-zero area.
  uint32_t NOFV;     // hull vertices that lie on a non-degenerate face
  uint32_t NOFE;     // hull edges that lie on a non-degenerate face
  uint32_t NOFF;     // non-degenerate hull faces
  uint32_t NALLV;    // all hull vertices
  uint32_t NALLE;    // all edge cells in use
  uint32_t NALLF;    // all face cells in use
};

// A new context for up to MAXV points (4 <= MAXV <= 1073741823 / 57).
// Fails with "no applicable memory for CH3D." otherwise or when memory runs
// out.  The arrays are allocated but not initialised.
CH3D_Context* InitCH3D(uint32_t MAXV);

// Frees the context and all its arrays; it must not be used afterwards.
void TermCH3D(CH3D_Context* ctx);

// The hull of points 0..NOFP-1 of X, Y, Z (4 <= NOFP <= MAXV, else "bad
// number of points.").  With NAMED 0 the keys are set to NAME[i] = i; with
// NAMED non-zero the caller has put distinct keys into NAME[0..NOFP-1]
// (equal keys fail with "bad value of "NAME"."). The results stay valid
// until the next CH3D call on the same context.
void CH3D(CH3D_Context* ctx, uint32_t NOFP, int NAMED);

// The three vertices (point numbers) of the face at position k of FLIST,
// counter-clockwise seen from outside: (P[1]-P[0]) x (P[2]-P[0]) points out
// of the hull.  k < NOFF gives the faces of non-zero area, k < NALLF all.
// Map point numbers to output vertex numbers through VINDEX.
void CH3D_f2p(const CH3D_Context* ctx, int k, int P[3]);

// The two ends of the edge at position k of ELIST: P[0] = V1, P[1] = V2.
void CH3D_e2p(const CH3D_Context* ctx, int k, int P[2]);

// The three edge cells (not ELIST positions) of the face at position k of
// FLIST, in boundary order starting with its FEDGE.
void CH3D_f2e(const CH3D_Context* ctx, int k, int E[3]);

// Orientation of points a, b, c in the coordinate pair (P, Q): +1 when they
// turn counter-clockwise with P horizontal and Q vertical, -1 clockwise.
// With NAME null the exact sign (0 for collinear points); otherwise the
// perturbed sign, never 0, the points ordered by their distinct keys.
int CH3D_TL(int a, int b, int c, const int32_t* P, const int32_t* Q,
            const uint32_t* NAME);

// Orientation of the points q[0..3]: the sign of det[q1-q0; q2-q0; q3-q0],
// +1 when q3 lies on the side of the plane q0, q1, q2 into which
// (q1-q0) x (q2-q0) points.  With NAME null the exact sign (0 for coplanar
// points); otherwise the perturbed sign, never 0.
int CH3D_OR(const int q[4], const int32_t* X, const int32_t* Y,
            const int32_t* Z, const uint32_t* NAME);

#endif
