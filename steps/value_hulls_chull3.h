// The per-value hulls of voxbox_f and voxlabel_f on CHULL3: the engine's
// memory for a run of the per-value collection (value_planes.h), and one
// value's points handed to the engine.
#pragma once

#include <cstdint>

#include "chull3.h"
#include "value_planes.h"

// K = 2 x m + 1: the vertex capacity of the hull arrays for a run whose
// largest value has m points (a value of n points uses MAXV = n + 1 <= K).
int64_t PlaneHullArraySize(int64_t m);

// The engine's workspace for the run, allocated once for MAXV = K
// (PlaneHullArraySize(m)).  A failure, or sizes beyond what the engine can
// address: Error("no allocatable memory for 3D convex hull.").  voxbox_f
// lends the workspace's scratch (CHULL3_WorkspaceScratch) to its box fitting
// between calls.
CHULL3_Workspace AllocatePlaneHullArrays(int64_t m);

// One value's hull on CHULL3: MergePlanePoints into a.X, a.Y, a.Z, a.NAME,
// *a.NOFP = n, IHULL word 1 = n + 1, then chull3(a).  Returns n.  On return
// SNEXT holds VUSED, EMARK EUSED and FMARK FUSED (0-based arrays over the
// engine's 1-based cells), and NAME is free for the caller's use.
int PlaneValueHull(const PlaneHullList &list, const CHULL3_Args &a);
