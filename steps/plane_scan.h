// The plane scan of a slice stack: the two corner chains of every plane in
// turn, from the object rows of the slices on either side.  Plane s, for
// s = 0..N, is the boundary in front of slice s; a pixel row belongs to it
// where slice s-1 or slice s selects a pixel, so plane 0 is made from the
// first slice alone and plane N from the last.  One chain pair serves every
// plane in turn.
#pragma once

#include <cstdint>

#include "imaging.h"
#include "sample_span.h"

// The state of one scan over a stack of N slices in a frame of ny rows of
// nx samples: one frame and one byte per pixel of mask, whatever N.
struct StackScan {
  char **paths;                // the slices in list order (not freed here)
  int nx, ny, N;
  const unsigned char *table;  // the range table
  SampleSpan span;             // its span
  unsigned char *mask;         // the selection of the slice before the next plane
  unsigned char *selection;    // one row of the slice just read, selected
  ImageRows frame;             // row pointers into samples
  uint16_t *samples;
  CornerChainPair chains;      // the last plane scanned
};

// Allocates the scan's mask, row selection, frame and chains, in this order,
// and clears the mask; any failure, a size that cannot be represented
// included, ends the process with Error(message).
void StartStackScan(StackScan &scan, char **paths, int nx, int ny, int N, const unsigned char *table,
                    const char *message);

// Scans plane s; planes come in the order 0 to N.  Every plane before the
// last reads slice s into the frame.  Returns the plane's chains, empty when
// no row of the plane holds object; they stay valid until the next plane.
const CornerChainPair &ScanStackPlane(StackScan &scan, int s);

// Frees what StartStackScan allocated.
void EndStackScan(StackScan &scan);

// The selection of one row of nx samples: out[c] = 1 where table (whose
// span is span) selects row[c], else 0.
void SelectRow(const uint16_t *row, int nx, const unsigned char *table, SampleSpan span,
               unsigned char *out);

// The first and last column x0 <= x1 of nx where a or b holds a 1; false
// when neither does anywhere.
bool RowUnionExtent(const unsigned char *a, const unsigned char *b, int nx, int &x0, int &x1);
