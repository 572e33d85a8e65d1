// The hull of a whole object's points on CHULL3.
#pragma once

#include <cstddef>

#include "chull3.h"

// Computes the hull of the NOFP points X, Y, Z (NOFP >= 1; point i has the
// tie key i, so degenerate cases follow the point order) in a new workspace,
// which it returns; on return its SNEXT holds the vertex flags and FMARK the
// face flags.  The point arrays, of any capacity, are shrunk, copied into
// the workspace and freed.  A failure to allocate, or more points than the
// engine can number, ends the process with Error(message).
CHULL3_Workspace HullOfPoints(int *X, int *Y, int *Z, size_t NOFP, const char *message);
