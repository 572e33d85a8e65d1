// The per-value row scan of the single-image label programs.
#pragma once

#include <cstdint>

#include "imaging.h"

// Scans one row of width samples.  For every value v that object selects,
// R[v] becomes its last column, and at its first column in the row L[v]
// becomes that column and v is appended to S.  L[v] must equal width for
// every value not yet met in this row.  Returns the number of values in S.
inline int ScanRowValues(const uint16_t *row, int width, const unsigned char *object, int *L, int *R,
                         uint16_t *S) {
  int met = 0;
  for (int c = 0; c < width; ++c) {
    uint16_t v = row[c];
    if (!object[v]) continue;
    R[v] = c;
    if (L[v] == width) {
      S[met++] = v;
      L[v] = c;
    }
  }
  return met;
}

// Scans every row of an image and, for each selected value that occurs in a
// row, from the last met to the first, calls visit(v, r, first, last) with
// the value's first and last column in row r.  L, R and S are the caller's
// 65536-entry tables.
template <class Visit>
void ForEachRowValue(ImageRows rows, int width, int height, const unsigned char *object, int *L, int *R,
                     uint16_t *S, Visit visit) {
  for (int v = 0; v < 65536; ++v) L[v] = width;
  for (int r = 0; r < height; ++r) {
    int met = ScanRowValues(rows[r], width, object, L, R, S);
    while (met > 0) {
      uint16_t v = S[--met];
      visit(v, r, L[v], R[v]);
      L[v] = width;
    }
  }
}
