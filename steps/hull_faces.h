// Reading faces out of a chull3 result.
#pragma once

// The corners of face cell f (0-based, in use) as 0-based point numbers A, B,
// C, counter-clockwise seen from outside the hull, so that (B - A) x (C - A)
// points out.  FEDGE, V1, V2, F1, W1 and W3 are chull3's arrays as it left
// them (holding its 1-based numbers).  Returns 1 when the face has non-zero
// area and 0 when its corners are collinear; A, B and C are set either way.
int FV3(const int *X, const int *Y, const int *Z, const int *FEDGE, const int *V1, const int *V2,
        const int *F1, const int *W1, const int *W3, int f, int *A, int *B, int *C);
