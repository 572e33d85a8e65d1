// The convex hull of all selected voxels of a slice stack on chull3, shared
// by the programs that write it as a mesh.
#pragma once

#include "chull3.h"

// Reads the stack named by directory and nameFile, collects the corners of
// the voxels that rangeList selects plane by plane, and returns chull3's
// arrays after the call (0-based views of its 1-based cells; IHULL[0] is
// MAXV = NOFP + 1, SNEXT holds the vertex flags, FMARK the face flags).
// Every failure ends the process.
CHULL3_Args WholeObjectHull(const char *directory, const char *nameFile, const char *rangeList);
