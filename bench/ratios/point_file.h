// Point sets of the ratio benchmark on disk, in the text format qconvex
// reads: the dimension 3, the number of points, then one "x y z" line of
// integers per point.  One file thus feeds both engine runners and qconvex.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace point_file {

struct Points {
  std::vector<int> x, y, z;
  int size() const { return static_cast<int>(x.size()); }
};

[[noreturn]] inline void Fail(const char *what, const char *path) {
  fprintf(stderr, "%s: %s\n", what, path);
  exit(1);
}

inline void Write(const char *path, size_t n, const int *x, const int *y, const int *z) {
  FILE *f = fopen(path, "w");
  if (f == nullptr) Fail("cannot write", path);
  fprintf(f, "3\n%zu\n", n);
  for (size_t i = 0; i < n; ++i) fprintf(f, "%d %d %d\n", x[i], y[i], z[i]);
  if (fclose(f) != 0) Fail("cannot write", path);
}

inline Points Read(const char *path) {
  FILE *f = fopen(path, "r");
  if (f == nullptr) Fail("cannot read", path);
  int dim = 0;
  long n = 0;
  if (fscanf(f, "%d %ld", &dim, &n) != 2 || dim != 3 || n < 0) Fail("bad point file", path);
  Points p;
  p.x.resize(n);
  p.y.resize(n);
  p.z.resize(n);
  for (long i = 0; i < n; ++i)
    if (fscanf(f, "%d %d %d", &p.x[i], &p.y[i], &p.z[i]) != 3) Fail("bad point file", path);
  fclose(f);
  return p;
}

}  // namespace point_file
