// The per-value hulls of voxbox and voxlabel on CH3D: the run's one context
// for the per-value collection (value_planes.h), and one value's points
// handed to the engine.
#pragma once

#include <cstdint>

#include "ch3d.h"
#include "value_planes.h"

// The run's one context, for values of up to m points (m >= 1): InitCH3D(m),
// with an m beyond the engine's range failing as the engine does.
CH3D_Context *InitPlaneContext(int64_t m);

// One value's hull on CH3D: RingPlanePoints into the context's X, Y, Z
// (releasing the value's records), then CH3D(context, n, 0).  Returns n.
int PlaneValueHullCH3D(PlaneHullList &list, CH3D_Context *context);
