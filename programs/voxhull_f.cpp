// voxhull_f: how the convex hull of a stack's object is filled.  Every voxel
// is classed as outside the hull, open background inside it, cavity or
// object; the program prints the open, cavity-voxel, cavity and object
// counts and, with an output directory, writes one classed slice per input
// slice.
//
// Pass 1 labels the background 6-connected with a union-find table, keeping
// only one plane of labels, and collects the corners of every row's extreme
// voxels, plane by plane, through two corner chains.  The hull's faces are
// then rasterised at voxel centres into one column span per slice row.
// Pass 2 reads the stack again.  It does no union or find: a background
// voxel copies the label of its neighbour in the previous slice, above or to
// the left, and only where all three are object, exactly where pass 1
// created a label, does it read the next created label's representative.
#include <sys/stat.h>

#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "allocation.h"
#include "chull3.h"
#include "hull_faces.h"
#include "imaging.h"
#include "point_hull.h"

namespace {

// Voxel classes, written as 2-bit samples.
enum HullClass : uint16_t { kOutside = 0, kOpen = 1, kCavity = 2, kObject = 3 };

// White, red, green and blue, indexed by HullClass.
const uint16_t cmR[4] = {65535, 65535, 0, 0};
const uint16_t cmG[4] = {65535, 0, 65535, 0};
const uint16_t cmB[4] = {65535, 0, 0, 65535};

// Label 1 stands for all background connected to a face of the stack's box
// and never becomes a child; 0 in the label plane marks an object voxel.
const uint64_t kOutsideLabel = 1;

const char kNoPointMemory[] = "no allocatable memory for sampling points.";
const char kNoHullMemory[] = "no allocatable memory for convex hull.";
const char kNoSpanMemory[] = "no allocatable memory for rasterization.";

// Unites the set of neighbour label n with the set whose root is p, keeping
// label 1 a root; p becomes the root of the union.
void Attach(uint64_t *parents, uint64_t n, uint64_t &p) {
  uint64_t t = Trace(parents, n);
  if (t == p) return;
  if (t == kOutsideLabel) {
    parents[p] = kOutsideLabel;
    p = kOutsideLabel;
  } else {
    parents[t] = p;
  }
}

// Joins the set of a background label (0 for an object voxel, ignored) to
// the outside.
void JoinOutside(uint64_t *parents, uint64_t label) {
  if (label == 0) return;
  uint64_t t = Trace(parents, label);
  if (t != kOutsideLabel) parents[t] = kOutsideLabel;
}

// The sampling points collected so far.
struct Points {
  int *X, *Y, *Z;
  int NOFP;
};

// A buffer for "newDir/name" long enough for every slice name.
char *OutputPathBuffer(const char *newDir, char **paths, int N, size_t nameOffset, size_t *size) {
  size_t longest = 0;
  for (int s = 0; s < N; ++s) {
    size_t n = strlen(paths[s] + nameOffset);
    if (n > longest) longest = n;
  }
  *size = strlen(newDir) + 1 + longest + 1;
  return AllocateArray<char>(*size, "no allocatable memory for output path.");
}

const char *OutputPath(char *buffer, size_t size, const char *newDir, const char *name) {
  snprintf(buffer, size, "%s/%s", newDir, name);
  return buffer;
}

[[noreturn]] void OutputError(const char *path, const char *message) {
  fprintf(stderr, "%s : %s\n", path, message);
  exit(1);
}

// True when the components of name climb above the directory they start
// in, which would take its output slice out of newDir.
bool LeavesDirectory(const char *name) {
  long depth = 0;
  for (const char *p = name;;) {
    const char *end = strchr(p, '/');
    size_t n = end == nullptr ? strlen(p) : static_cast<size_t>(end - p);
    if (n == 2 && p[0] == '.' && p[1] == '.') {
      if (--depth < 0) return true;
    } else if (n > 0 && !(n == 1 && p[0] == '.')) {
      ++depth;
    }
    if (end == nullptr) return false;
    p = end + 1;
  }
}

// Refuses, before anything is written, output slices that would land outside
// newDir, and output slices that would replace an input slice that pass 2
// still has to read (the same file, by device and inode): that slice would
// be read back as a class image.  An output that replaces the input it was
// made from, after it was read, is no harm.
void CheckOutputSlices(const char *newDir, char **paths, int N, size_t nameOffset) {
  size_t size;
  char *path = OutputPathBuffer(newDir, paths, N, nameOffset, &size);
  for (int s = 0; s < N; ++s)
    if (LeavesDirectory(paths[s] + nameOffset))
      OutputError(OutputPath(path, size, newDir, paths[s] + nameOffset), "output slice outside the output directory.");
  // The last position at which each input file is read.
  std::map<std::pair<dev_t, ino_t>, int> lastRead;
  struct stat st;
  for (int s = 0; s < N; ++s)
    if (stat(paths[s], &st) == 0) lastRead[{st.st_dev, st.st_ino}] = s;
  for (int s = 0; s < N; ++s) {
    const char *out = OutputPath(path, size, newDir, paths[s] + nameOffset);
    if (stat(out, &st) != 0) continue;
    auto input = lastRead.find({st.st_dev, st.st_ino});
    if (input != lastRead.end() && input->second > s) OutputError(out, "output slice would replace an input slice.");
  }
  free(path);
}

// Writes the span entries of the voxel centres that the projection of face
// A, B, C onto the (y, z) plane covers, edges and corners included: the
// first-column table for a face towards low x, the end-column table for one
// towards high x.  Faces parallel to x are skipped.
void RasteriseFace(const int *X, const int *Y, const int *Z, int a, int b, int c, int **firstCol,
                   int **endCol) {
  const int64_t XA = X[a], YA = Y[a], ZA = Z[a];
  const int64_t xb = X[b] - XA, yb = Y[b] - YA, zb = Z[b] - ZA;
  const int64_t xc = X[c] - XA, yc = Y[c] - YA, zc = Z[c] - ZA;
  const int64_t nx = yb * zc - zb * yc;
  if (nx == 0) return;
  int **table = nx < 0 ? firstCol : endCol;
  const long double n = static_cast<long double>(nx);
  // The plane as x = XA + cy (y - YA) + cz (z - ZA), with the half-voxel
  // shift to centres and a tolerance that keeps centres on the boundary in.
  const double cy = static_cast<double>(static_cast<long double>(zc * xb - zb * xc) / n);
  const double cz = static_cast<double>(static_cast<long double>(xc * yb - yc * xb) / n);
  const long double tolerance = 1e-9;
  const double offset = static_cast<double>(static_cast<long double>(XA) + 0.5L + (nx < 0 ? -tolerance : tolerance));

  const int ymin = static_cast<int>(YA < Y[b] ? (YA < Y[c] ? YA : Y[c]) : (Y[b] < Y[c] ? Y[b] : Y[c]));
  const int ymax = static_cast<int>(YA > Y[b] ? (YA > Y[c] ? YA : Y[c]) : (Y[b] > Y[c] ? Y[b] : Y[c]));
  const int zmin = static_cast<int>(ZA < Z[b] ? (ZA < Z[c] ? ZA : Z[c]) : (Z[b] < Z[c] ? Z[b] : Z[c]));
  const int zmax = static_cast<int>(ZA > Z[b] ? (ZA > Z[c] ? ZA : Z[c]) : (Z[b] > Z[c] ? Z[b] : Z[c]));
  const long double ly = static_cast<long double>(yb), lz = static_cast<long double>(zb);
  const long double my = static_cast<long double>(yc), mz = static_cast<long double>(zc);
  for (int z = zmin; z < zmax; ++z) {
    const long double dz = static_cast<long double>(z - ZA) + 0.5L;
    int *row = table[z];
    for (int y = ymin; y < ymax; ++y) {
      const long double dy = static_cast<long double>(y - YA) + 0.5L;
      // s1 / nx and s2 / nx are the weights of B and C of the centre's
      // projection; every term is exact in extended precision.
      const long double s1 = mz * dy - my * dz;
      const long double s2 = ly * dz - lz * dy;
      const bool inside = (s1 >= 0 && s2 >= 0 && s1 + s2 <= n) || (s1 <= 0 && s2 <= 0 && s1 + s2 >= n);
      if (inside)
        row[y] = static_cast<int>(static_cast<long double>(cy) * dy + static_cast<long double>(cz) * dz +
                                  static_cast<long double>(offset));
    }
  }
}


// Everything one run shares between its steps.
struct Run {
  // The stack, and the output directory or null.
  char **paths;
  int W, H, N;
  size_t nameOffset;  // where the slice name starts in every path
  const char *newDir;
  unsigned char selected[65536];

  // One slice's samples, and one plane of background labels with the
  // union-find table of all labels pass 1 created.
  ImageRows frame;
  uint16_t *samples;
  uint64_t **labels;  // rows -1 .. H-1, columns -1 .. W-1
  uint64_t *parents;
  uint64_t counter;   // the next label

  CornerChainPair chains;
  Points pts;

  // The hull: chull3's arrays (FMARK holds the face flags).
  CHULL3_Args hull;

  // Voxel (c, r, s) is inside the hull when firstCol[s][r] <= c < endCol[s][r].
  int **firstCol, **endCol;

  uint64_t open, cavityVoxels, cavities, objects;
};

// Lists the stack, reads the range list and checks the output slices' names.
void OpenStack(Run &run, char **argv, int argc) {
  run.newDir = argc == 5 ? argv[4] : nullptr;
  run.paths = CheckSliceImages(argv[1], argv[2], &run.W, &run.H, &run.N, nullptr);
  RangeList(argv[3], 65535, run.selected);
  run.nameOffset = strlen(argv[1]) + 1;
  if (run.newDir != nullptr) CheckOutputSlices(run.newDir, run.paths, run.N, run.nameOffset);
}

// The frame, the label plane, the chains, the points and the label table of
// pass 1.  Before the first slice everything is outside.
void StartPassOne(Run &run) {
  // Widths, heights and slice counts are ints, so products of two of them
  // and a small factor cannot overflow a 64-bit size.
  static_assert(sizeof(size_t) >= 8, "sizes need 64 bits");
  const int W = run.W, H = run.H;
  const size_t w = static_cast<size_t>(W), h = static_cast<size_t>(H);
  // Two chains of at most H + 1 vertices for each of the N + 1 planes; the
  // count must stay an int for the hull engine.
  const size_t pointCapacity = 2 * (h + 1) * (static_cast<size_t>(run.N) + 1);
  if (pointCapacity > static_cast<size_t>(INT_MAX) - 1) Error(kNoPointMemory);

  run.frame = AllocateArray<uint16_t *>(h, kNoPointMemory);
  run.samples = AllocateArray<uint16_t>(h * w, kNoPointMemory);
  uint64_t **labelRows = AllocateArray<uint64_t *>(h + 1, kNoPointMemory);
  uint64_t *labelBlock = AllocateArray<uint64_t>((h + 1) * (w + 1), kNoPointMemory);
  CornerChainPair &ch = run.chains;
  ch.LX = AllocateArray<int>(h + 1, kNoPointMemory);
  ch.LY = AllocateArray<int>(h + 1, kNoPointMemory);
  ch.RX = AllocateArray<int>(h + 1, kNoPointMemory);
  ch.RY = AllocateArray<int>(h + 1, kNoPointMemory);
  run.pts.X = AllocateArray<int>(pointCapacity, kNoPointMemory);
  run.pts.Y = AllocateArray<int>(pointCapacity, kNoPointMemory);
  run.pts.Z = AllocateArray<int>(pointCapacity, kNoPointMemory);
  run.parents = AllocateArray<uint64_t>(w + 1, kNoPointMemory);

  for (size_t r = 0; r < h; ++r) run.frame[r] = run.samples + r * w;
  // Row -1 and column -1 are sentinels that hold the outside label for the
  // whole run.
  for (size_t r = 0; r <= h; ++r) labelRows[r] = labelBlock + r * (w + 1) + 1;
  uint64_t **labels = run.labels = labelRows + 1;
  for (int c = 0; c < W; ++c) labels[-1][c] = kOutsideLabel;
  run.parents[kOutsideLabel] = 0;
  for (int r = 0; r < H; ++r)
    for (int c = -1; c < W; ++c) labels[r][c] = kOutsideLabel;
  run.pts.NOFP = 0;
  run.counter = 2;
}

// Labels one row of background voxels from the previous slice, the row above
// and the voxel to the left, and finds the row's extent in the plane in front
// of the slice: its object voxels and those of the previous slice.  Returns
// false when the plane has no voxel in this row.
bool LabelRow(Run &run, int r, int &first, int &last) {
  const int W = run.W;
  const uint16_t *row = run.frame[r];
  uint64_t *cur = run.labels[r];
  const uint64_t *up = run.labels[r - 1];
  uint64_t *&parents = run.parents;
  const uint64_t step = static_cast<uint64_t>(W) + 1;
  first = W;
  last = -1;
  for (int c = 0; c < W; ++c) {
    if (run.selected[row[c]]) {
      cur[c] = 0;
      if (first == W) first = c;
      last = c;
      continue;
    }
    const uint64_t P = cur[c], U = up[c], L = cur[c - 1];
    // A neighbour that carries the current root itself needs no find:
    // most background voxels sit in one set with all their neighbours.
    if (P != 0) {
      uint64_t p = Trace(parents, P);
      if (U != 0 && U != p) Attach(parents, U, p);
      if (L != 0 && L != p) Attach(parents, L, p);
      cur[c] = p;
      continue;
    }
    if (U != 0) {
      uint64_t p = Trace(parents, U);
      if (L != 0 && L != p) Attach(parents, L, p);
      cur[c] = p;
    } else if (L != 0) {
      cur[c] = Trace(parents, L);
    } else {
      if (run.counter % step == 0)
        parents = ResizeArray(parents, run.counter + step, "no re-allocatable memory for sampling points.");
      cur[c] = run.counter;
      parents[run.counter] = 0;
      ++run.counter;
    }
    // Object in the previous slice: the voxel belongs to this plane.
    if (first == W) first = c;
    last = c;
  }
  return first != W;
}

// Appends the plane's chains as points at level z.
void KeepPlane(Run &run, int z) {
  Points &pts = run.pts;
  pts.NOFP += MergeChainPair(run.chains, z, pts.X + pts.NOFP, pts.Y + pts.NOFP, pts.Z + pts.NOFP);
}

// Pass 1: labels, and the points of planes 0 .. N-1 (plane s in front of
// slice s, made from slices s-1 and s).
void LabelAndCollect(Run &run) {
  const int W = run.W, H = run.H;
  for (int s = 0; s < run.N; ++s) {
    ReadSliceImage(run.paths[s], W, H, run.frame);
    ClearChainPair(run.chains);
    for (int r = 0; r < H; ++r) {
      int first, last;
      if (!LabelRow(run, r, first, last)) continue;
      // The right column touches the box; the starting row and a run with
      // no earlier points are joined through the rows above already.
      if (AddChainRow(run.chains, r, first, last) && run.pts.NOFP > 0 && W > 1)
        JoinOutside(run.parents, run.labels[r][W - 1]);
    }
    if (run.chains.lastL < 0) continue;
    // The bottom row touches the box; column 0 is joined through the sentinel.
    if (run.pts.NOFP > 0 && H > 1)
      for (int c = W - 1; c >= 1; --c) JoinOutside(run.parents, run.labels[H - 1][c]);
    KeepPlane(run, s);
  }
}

// Back plane N, behind the last slice, from the last slice's object alone.
void CollectBackPlane(Run &run) {
  ClearChainPair(run.chains);
  for (int r = 0; r < run.H; ++r) {
    const uint64_t *cur = run.labels[r];
    int first = run.W, last = -1;
    for (int c = 0; c < run.W; ++c)
      if (cur[c] == 0) {
        if (first == run.W) first = c;
        last = c;
      }
    if (first != run.W) AddChainRow(run.chains, r, first, last);
  }
  if (run.chains.lastL >= 0) KeepPlane(run, run.N);
  free(run.chains.RY);
  free(run.chains.RX);
  free(run.chains.LY);
  free(run.chains.LX);
}

// No object: no hull, no second pass; the output slices are all zero.
void StoreEmptySlices(Run &run) {
  if (run.newDir == nullptr) return;
  size_t size;
  char *path = OutputPathBuffer(run.newDir, run.paths, run.N, run.nameOffset, &size);
  memset(run.samples, 0, static_cast<size_t>(run.H) * static_cast<size_t>(run.W) * sizeof *run.samples);
  for (int s = 0; s < run.N; ++s)
    StoreImageFile(OutputPath(path, size, run.newDir, run.paths[s] + run.nameOffset), run.W, run.H, 1, run.frame,
                   nullptr);
}

// The last slice touches the box; row 0 and column 0 are joined through the
// sentinels.
void JoinLastSlice(Run &run) {
  for (int r = run.H - 1; r >= 1; --r)
    for (int c = run.W - 1; c >= 1; --c) JoinOutside(run.parents, run.labels[r][c]);
}

// chull3 on all points, keeping the arrays that the faces are read from.
void ComputeHull(Run &run) {
  run.parents = ResizeArray(run.parents, run.counter, kNoHullMemory);
  const CHULL3_Args a = HullOfPoints(run.pts.X, run.pts.Y, run.pts.Z, run.pts.NOFP, kNoHullMemory).args;
  run.hull = a;
}

// Every hull face of non-zero area into the span tables.
void RasteriseHull(Run &run) {
  const size_t n = static_cast<size_t>(run.N), h = static_cast<size_t>(run.H);
  run.firstCol = AllocateArray<int *>(n, kNoSpanMemory);
  run.endCol = AllocateArray<int *>(n, kNoSpanMemory);
  int *firstBlock = AllocateArray<int>(n * h, kNoSpanMemory);
  int *endBlock = AllocateArray<int>(n * h, kNoSpanMemory);
  for (size_t s = 0; s < n; ++s) {
    run.firstCol[s] = firstBlock + s * h;
    run.endCol[s] = endBlock + s * h;
  }
  for (size_t k = 0; k < n * h; ++k) {
    firstBlock[k] = run.W;
    endBlock[k] = -1;
  }
  const CHULL3_Args &hull = run.hull;
  const int faceCells = FaceCells(hull);
  for (int f = 0; f < faceCells; ++f) {
    int a, b, c;
    if (!RealFace(hull, f, &a, &b, &c)) continue;
    RasteriseFace(hull.X, hull.Y, hull.Z, a, b, c, run.firstCol, run.endCol);
  }
}

// Every label's final representative: 1 for a set joined to the outside,
// otherwise the root of its cavity, which counts the cavities.
void ResolveLabels(Run &run) {
  uint64_t *parents = run.parents;
  if (run.counter > 2) {
    for (uint64_t l = 2; l < run.counter; ++l)
      if (parents[l] != 0) Trace(parents, l);
    for (uint64_t l = 2; l < run.counter; ++l)
      if (parents[l] == 0) {
        parents[l] = l;
        ++run.cavities;
      }
  }
}

// Pass 2: every voxel's class and the counts, and with newDir each slice's
// class image.
void ClassSlices(Run &run) {
  const int W = run.W, H = run.H;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) run.labels[r][c] = kOutsideLabel;
  size_t pathSize = 0;
  char *path =
      run.newDir != nullptr ? OutputPathBuffer(run.newDir, run.paths, run.N, run.nameOffset, &pathSize) : nullptr;
  uint64_t counter2 = 2;
  for (int s = 0; s < run.N; ++s) {
    ReadSliceImage(run.paths[s], W, H, run.frame);
    for (int r = 0; r < H; ++r) {
      uint16_t *row = run.frame[r];
      uint64_t *cur = run.labels[r];
      const uint64_t *up = run.labels[r - 1];
      const int first = run.firstCol[s][r], end = run.endCol[s][r];
      for (int c = 0; c < W; ++c) {
        if (run.selected[row[c]]) {
          cur[c] = 0;
          row[c] = kObject;
          ++run.objects;
          continue;
        }
        uint64_t label = cur[c];
        if (label == 0) label = up[c];
        if (label == 0) label = cur[c - 1];
        if (label == 0) {
          // Only a slice that changed since pass 1 can ask for more labels
          // than pass 1 created.
          if (counter2 >= run.counter) Error("slices changed during the run.");
          label = run.parents[counter2++];
        }
        cur[c] = label;
        if (label != kOutsideLabel) {
          row[c] = kCavity;
          ++run.cavityVoxels;
        } else if (first <= c && c < end) {
          row[c] = kOpen;
          ++run.open;
        } else {
          row[c] = kOutside;
        }
      }
    }
    if (run.newDir != nullptr)
      StoreImageFile_CM(OutputPath(path, pathSize, run.newDir, run.paths[s] + run.nameOffset), W, H, 2, cmR, cmG,
                        cmB, run.frame, nullptr);
  }
}

void PrintCounts(const Run &run) {
  printf("%" PRIu64 "\n%" PRIu64 "\t%" PRIu64 "\n%" PRIu64 "\n", run.open, run.cavityVoxels, run.cavities,
         run.objects);
}

Run run;

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4 && argc != 5) Error("usage : voxhull orgDir nameFile rangeList {newDir}");
  OpenStack(run, argv, argc);
  StartPassOne(run);
  LabelAndCollect(run);
  CollectBackPlane(run);
  if (run.pts.NOFP == 0) {
    StoreEmptySlices(run);
  } else {
    JoinLastSlice(run);
    ComputeHull(run);
    RasteriseHull(run);
    ResolveLabels(run);
    ClassSlices(run);
  }
  PrintCounts(run);
  return FinishOutput();
}
