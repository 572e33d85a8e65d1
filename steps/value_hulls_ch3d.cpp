#include "value_hulls_ch3d.h"

#include <cstdint>

#include "ch3d.h"

CH3D_Context *InitPlaneContext(int64_t m) {
  // A count beyond 32 bits is refused by the engine like any other too large.
  return InitCH3D(m > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(m));
}

int PlaneValueHullCH3D(PlaneHullList &list, CH3D_Context *context) {
  const int n = RingPlanePoints(list, context->X, context->Y, context->Z);
  CH3D(context, static_cast<uint32_t>(n), 0);
  return n;
}
