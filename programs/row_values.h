// The per-value row scan of the single-image label programs.
#pragma once

#include <cstdint>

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
