// The plane scan of a slice stack: the two corner chains of one plane from
// the object rows of the slices on either side.  One chain pair serves every
// plane in turn.
#pragma once

#include "imaging.h"

// Allocates chains for a frame of ny rows (ny + 1 vertices each), empty;
// false when memory runs out.
bool NewPlaneChains(CornerChainPair &chains, int ny);
void FreePlaneChains(CornerChainPair &chains);

// A plane made of the union of two slice masks (ny rows of nx bytes, 1 for
// object); a and b may be the same mask.
void ScanMaskPair(CornerChainPair &chains, const unsigned char *a, const unsigned char *b, int nx, int ny);
