// The plane scan of a slice stack: the two corner chains of one plane from
// the object rows of the slices on either side.  One chain pair serves every
// plane in turn.
#pragma once

#include <cstdint>

#include "imaging.h"
#include "sample_span.h"

// Allocates chains for a frame of ny rows (ny + 1 vertices each), empty;
// false when memory runs out.
bool NewPlaneChains(CornerChainPair &chains, int ny);
void FreePlaneChains(CornerChainPair &chains);

// The selection of one row of nx samples: out[c] = 1 where table (whose
// span is span) selects row[c], else 0.
void SelectRow(const uint16_t *row, int nx, const unsigned char *table, SampleSpan span,
               unsigned char *out);

// The first and last column x0 <= x1 of nx where a or b holds a 1; false
// when neither does anywhere.
bool RowUnionExtent(const unsigned char *a, const unsigned char *b, int nx, int &x0, int &x1);

// A plane made of the union of two slice masks (ny rows of nx bytes, 1 for
// object); a and b may be the same mask.
void ScanMaskPair(CornerChainPair &chains, const unsigned char *a, const unsigned char *b, int nx, int ny);
