// Per-value point collection of a slice stack: one pass over the planes of
// the stack gives every selected sample value, in every plane it feeds, the
// two corner chains of its pixels there; per value the chains of all planes
// then become the points of one 3D hull.
//
// Shared by voxlabel_f and voxbox_f (on CHULL3) and voxlabel and voxbox (on
// CH3D).  The collection (library valueplanes, this header) needs only the
// image library; the engine-specific steps (sizing the engine's memory,
// handing a value's points to the engine) have a library and a header each:
// value_hulls_chull3.h (library valuehulls_chull3) and value_hulls_ch3d.h
// (library valuehulls_ch3d).
//
// Coordinates: voxel (c, r, s) is the cube [c, c+1] x [r, r+1] x [s, s+1];
// plane s, for s = 0..N, is the boundary between slice s-1 and slice s.
#pragma once

#include <cstdint>

#include "imaging.h"

// Number of sample values, and of entries of every per-value table.
constexpr int kSampleValues = 65536;

// The two corner chains of one sample value in one plane.  The left chain
// holds, per row where the value occurs, its first column; the right chain
// holds minus its last column (read back as 1 - RX[j]).  Both chains run
// with strictly increasing y.  LX/LY hold lastL + 1 ints, RX/RY lastR + 1
// (malloc'd, shrunk to size when the plane ends).
struct PlaneHull {
  CornerChainPair chains;
  int z;            // the plane index
  PlaneHull *next;  // the value's record of its next plane; null at the end
};

// The records of one value in plane order.  total is the number of chain
// vertices over all records (the sum of lastL + 1 + lastR + 1), which is
// exactly the value's point count; 0 means the value feeds no plane.
struct PlaneHullList {
  int64_t total;
  PlaneHull *first;   // null while empty
  PlaneHull **tail;   // the link to fill next: &first while empty
};

// The two ways of collecting, one per engine family.
enum PlaneVariant {
  // voxlabel_f and voxbox_f: plane s is fed by every pixel whose value in
  // slice s-1 or in slice s is selected.  Allocation failures report
  // "no allocatable memory for image." (frames), "no allocatable memory for
  // 2D convex hull." (records and chains) and "memory re-allocation error."
  // (shrinking a chain at the end of a plane).
  kPlanesCHULL3,
  // voxlabel and voxbox: planes 0 and N are fed by the whole first and last
  // slice; a plane between two slices only by the pixels whose value changes
  // there (the old value and the new one, each when selected), so a run of
  // one value along a pixel column feeds only its front and its back.  Every
  // allocation failure reports "memory allocation error.".
  kPlanesCH3D,
};

// The whole collection pass.  Lists the slices (CheckSliceImages with
// directory and nameFile), then builds the range table from rangeList with
// bound 65535, reads every slice once into a reused frame, and fills T
// (kSampleValues entries, overwritten) with every value's records.  Slice
// paths and both frames are freed before it returns; the records stay
// allocated.  Returns m, the largest total over all values: 0 when no
// selected sample occurs anywhere (the programs then print nothing and
// return 0).  Every failure ends the process through Error.
int64_t CollectPlaneHulls(const char *directory, const char *nameFile, const char *rangeList,
                          PlaneVariant variant, PlaneHullList *T);

// The points of one value for the CHULL3 programs: for each record in plane
// order, its left and right chains merged by ascending y (left first on
// equal y), left vertex i as (LX[i], LY[i], z) and right vertex j as
// (1 - RX[j], RY[j], z).  Writes X, Y, Z[0..n-1] and, when NAME is not
// null, NAME[i] = i; returns n = list.total.  The records stay.
int MergePlanePoints(const PlaneHullList &list, int *X, int *Y, int *Z, int *NAME);

// The points of one value for the CH3D programs: for each record in plane
// order, the left chain from vertex 0 to lastL, then the right chain from
// vertex lastR down to 0 (once around the plane's polygon), with the same
// coordinates as above.  Each record's arrays and the record itself are
// freed right after its points are copied; the list is left empty (first
// null, tail &first) with its total unchanged.  Returns n = list.total.
int RingPlanePoints(PlaneHullList &list, int *X, int *Y, int *Z);
