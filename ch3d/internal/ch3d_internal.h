// The engine's internals that its tests drive: the signs (through
// ch3d_predicates.h), the construction with a forced arithmetic, and the
// fast paths that tests hold against their references.  Programs include
// ch3d.h only; this folder is on the include path of the engine's own
// sources and of the test-only target ch3d_internals.
#ifndef CH3D_INTERNAL_CH3D_INTERNAL_H
#define CH3D_INTERNAL_CH3D_INTERNAL_H

#include <cstdint>

#include "ch3d.h"
#include "ch3d_predicates.h"

namespace ch3d_internal {

// Which arithmetic CH3D builds a hull with.  Automatic is what CH3D does
// (narrow when the points fit it, else wide); the others force one, so that
// tests can hold the fast signs against the byte integers on whole hulls.
// Narrow may be forced only for points that fit it (FitsNarrow).
enum class Arithmetic { Automatic, Narrow, Wide, Bytes };
void CH3DWith(CH3D_Context* ctx, uint32_t NOFP, int NAMED,
              Arithmetic arithmetic);

// Sort_X's counting path on ORDER[lo..hi-1] (0-based, hi exclusive), whose
// keys ascend as CH3D leaves them before the sort: sorts as Sort_X does and
// returns true when the x coordinates span little enough for it, else
// changes nothing and returns false.  It borrows FMARK and GROUP.
bool CountSort_X(CH3D_Context& c, uint32_t lo, uint32_t hi);

// Takes out of the vertex ring, read from u0 on, the vertices whose edges
// all carry the deleted mark, with the links that unlinking them one by
// one in ring order from u0 leaves, theirs included.  Only the ends of the
// deleted edges ESTACK[0..ietop-1] are looked at: every such vertex has its
// VEDGE among them.  ORDER is scratch.
void UnlinkIsolated(CH3D_Context& c, int ietop, int u0);

}  // namespace ch3d_internal

#endif
