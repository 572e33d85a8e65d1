// Times chull3 on a point file (see engine_runner.h), its arrays set up the
// way voxmesh_f sets them up: allocated once, untouched, sized NOFP + 1.
#include <cstdlib>

#include "chull3.h"
#include "engine_runner.h"

namespace {

// The one argument block that Prepare, Fill, Call and Count all share; its NOFP points at count,
// so Fill sets the point count that each chull3 call reads.
CHULL3_Args args;
int count;

// Allocates without zeroing, so the arrays start untouched as in voxmesh_f; running out of memory
// ends the runner through Fail.
int *Cells(size_t n) {
  int *p = static_cast<int *>(malloc(n * sizeof(int)));
  if (p == nullptr) point_file::Fail("out of memory", "chull3_run");
  return p;
}

void Prepare(int n) {
  // Every vertex array has V = n + 1 slots, and the face and edge arrays scale with V, so 1000
  // points give 1001 vertex slots and CHULL3_FACES_PER_V * 1001 face cells.
  const size_t V = static_cast<size_t>(n) + 1, F = CHULL3_FACES_PER_V * V, E = CHULL3_EDGES_PER_V * V;
  args.NOFP = &count;
  int **vertexArrays[] = {&args.X, &args.Y, &args.Z, &args.NAME, &args.VEDGE, &args.GROUP,
                          &args.ORDER, &args.VNEXT, &args.VPREV, &args.SNEXT, &args.SPREV};
  for (int **a : vertexArrays) *a = Cells(V);
  int **faceArrays[] = {&args.FEDGE, &args.FMARK, &args.FSTACK};
  for (int **a : faceArrays) *a = Cells(F);
  int **edgeArrays[] = {&args.V1, &args.V2, &args.F1, &args.F2, &args.W1,
                        &args.W2, &args.W3, &args.W4, &args.EMARK, &args.ESTACK};
  for (int **a : edgeArrays) *a = Cells(E);
  args.IHULL = Cells(CHULL3_IHULL_WORDS);
}

void Fill(const point_file::Points &p) {
  const int n = p.size();
  for (int i = 0; i < n; ++i) {
    args.X[i] = p.x[i];
    args.Y[i] = p.y[i];
    args.Z[i] = p.z[i];
    args.NAME[i] = i;
  }
  count = n;
  // Must equal the V that Prepare sized the arrays with, since it is the capacity chull3 is told
  // it has.
  args.IHULL[0] = n + 1;
}

void Call(int) { chull3(args); }

// Adds to *vertices and *faces, so the caller has to zero them first; it counts nonzero SNEXT
// slots as vertices and nonzero FMARK cells as faces, over every allocated slot.
void Count(int n, int *vertices, int *faces) {
  const int V = n + 1;
  for (int i = 0; i < V; ++i) *vertices += args.SNEXT[i] != 0;
  for (int f = 0; f < CHULL3_FACES_PER_V * V; ++f) *faces += args.FMARK[f] != 0;
}

}  // namespace

int main(int argc, char **argv) { return engine_runner::Main(argc, argv, Prepare, {Fill, Call, Count}); }
