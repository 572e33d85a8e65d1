// Times CH3D on a point file (see engine_runner.h), in one context sized
// for the points, the way voxmesh and voxlabel set it up.
#include <algorithm>

#include "ch3d.h"
#include "engine_runner.h"

namespace {

CH3D_Context *context;

void Prepare(int n) { context = InitCH3D(static_cast<uint32_t>(n)); }

void Fill(const point_file::Points &p) {
  std::copy(p.x.begin(), p.x.end(), context->X);
  std::copy(p.y.begin(), p.y.end(), context->Y);
  std::copy(p.z.begin(), p.z.end(), context->Z);
}

void Call(int n) { CH3D(context, static_cast<uint32_t>(n), 0); }

void Count(int, int *vertices, int *faces) {
  *vertices = static_cast<int>(context->NALLV);
  *faces = static_cast<int>(context->NALLF);
}

}  // namespace

int main(int argc, char **argv) { return engine_runner::Main(argc, argv, Prepare, {Fill, Call, Count}); }
