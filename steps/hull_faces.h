// Reading faces out of a chull3 result.  The corners of a face cell come
// from the engine's own face query (VONF3), so there is one rule for them.
#pragma once

#include "chull3.h"

// The corners of face cell f (0-based, in use) as 0-based point numbers A, B,
// C, counter-clockwise seen from outside the hull, so that (B - A) x (C - A)
// points out.  FEDGE, V1, V2, F1, W1 and W3 are chull3's arrays as it left
// them (holding its 1-based numbers).  Returns 1 when the face has non-zero
// area and 0 when its corners are collinear; A, B and C are set either way.
int FV3(const int *X, const int *Y, const int *Z, const int *FEDGE, const int *V1, const int *V2,
        const int *F1, const int *W1, const int *W3, int f, int *A, int *B, int *C);

// Number of face cells of a hull whose arrays hold MAXV = IHULL[0] vertex
// cells.
int FaceCells(const CHULL3_Args &hull);

// True when face cell f is part of the hull (its FUSED flag, which chull3
// leaves in FMARK, is set) and FV3 finds it of non-zero area; A, B and C
// receive its corners as FV3 gives them.
bool RealFace(const CHULL3_Args &hull, int f, int *A, int *B, int *C);
