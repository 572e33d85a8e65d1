// The timing loop shared by the engine runners: reads a point file, then
// times the engine call alone in CPU time of the process (clock_gettime
// CLOCK_PROCESS_CPUTIME_ID around the call; refilling the inputs between
// calls is not timed).  The first call runs on memory the engine has not
// touched yet, as in a program; further calls reuse the same memory, as a
// program that computes many hulls does, and repeat until they add up to
// the CPU time asked for.
//
// Usage: <runner> pointFile seconds
// Prints one line: cold-call seconds, seconds per warm call (the cold call
// when there was none), number of warm calls, hull vertices, face cells.
#pragma once

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "point_file.h"

namespace engine_runner {

// What a runner supplies: Fill copies the points into the engine's inputs,
// Call runs the engine, Count reports the last hull's vertices and faces.
struct Engine {
  void (*Fill)(const point_file::Points &p);
  void (*Call)(int n);
  void (*Count)(int n, int *vertices, int *faces);
};

inline double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

inline double TimedCall(const Engine &e, const point_file::Points &p) {
  e.Fill(p);
  const double start = CpuSeconds();
  e.Call(p.size());
  return CpuSeconds() - start;
}

// Reads the arguments and the points; Prepare sizes the engine for n points.
inline int Main(int argc, char **argv, void (*Prepare)(int n), const Engine &e) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s pointFile seconds\n", argv[0]);
    return 2;
  }
  const point_file::Points p = point_file::Read(argv[1]);
  const double wanted = atof(argv[2]);
  if (p.size() < 6) point_file::Fail("too few points", argv[1]);
  Prepare(p.size());
  const double cold = TimedCall(e, p);
  double warm = 0;
  int calls = 0;
  while (warm < wanted) {
    warm += TimedCall(e, p);
    ++calls;
  }
  int vertices = 0, faces = 0;
  e.Count(p.size(), &vertices, &faces);
  printf("%.9f %.9f %d %d %d\n", cold, calls > 0 ? warm / calls : cold, calls, vertices, faces);
  return 0;
}

}  // namespace engine_runner
