// pixhull: the 2D hull of all selected pixels of one image, with every pixel
// classed as outside the hull, open background inside it, hole or object.
//
// Pass 1 labels the background 4-connected with a union-find table and grows
// the two corner chains of the object.  Pass 2 walks the chains row by row for
// each row's span inside the hull.  It keeps no label image: a background
// pixel takes the label of its upper or left neighbour, and only where both
// are object, exactly where pass 1 created a label, does it read the next
// created label's class, in the same order as pass 1 created them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "allocation.h"
#include "imaging.h"

namespace {

// Pixel classes, written as 2-bit samples.
enum HullClass : uint16_t { kOutside = 0, kOpen = 1, kHole = 2, kObject = 3 };

// White, red, green and blue, indexed by HullClass.
const uint16_t cmR[4] = {65535, 65535, 0, 0};
const uint16_t cmG[4] = {65535, 0, 65535, 0};
const uint16_t cmB[4] = {65535, 0, 0, 65535};

unsigned char object[65536];  // the range table

// Label 1 is the background connected to the image border; 0 in a label row
// marks an object pixel.  A parent entry of 0 means root.
const int32_t kBorder = 1;

// Joins the set of a background label to the border.
void JoinBorder(int32_t *parent, int32_t label) {
  int32_t t = Trace(parent, label);
  if (t != kBorder) parent[t] = kBorder;
}

// One side of the hull as walked in pass 2: the current segment's start and
// slope, and the index of the next vertex to take.
struct Side {
  const int *X, *Y;
  int next;
  int x0, y0;
  long double slope;
};

// Moves to the segment that covers row r.  The chain's Y rise strictly and
// the first row takes the first vertex, so one step per row is enough.
void Advance(Side &side, int r) {
  if (side.Y[side.next] > r) return;
  side.x0 = side.X[side.next];
  side.y0 = side.Y[side.next];
  ++side.next;
  side.slope = static_cast<long double>(side.X[side.next] - side.x0) /
               static_cast<long double>(side.Y[side.next] - side.y0);
}

void ClearRow(uint16_t *row, int width) {
  for (int c = 0; c < width; ++c) row[c] = kOutside;
}

int Clamp(long double v, int width) {
  int c = static_cast<int>(v);
  return c < 0 ? 0 : c > width ? width : c;
}


// Everything one run shares between its steps.
struct Run {
  int W, H;
  ImageRows rows;
  CornerChainPair chains;
  // One row of labels (entry 0 is the sentinel left of column 0, entry c + 1
  // column c) and the union-find table of all labels pass 1 created.
  int32_t *labels;
  int32_t *parent;
  int32_t counter;  // the next label
  int firstRow, endRow;  // the object's rows; H, H when there is none
  unsigned long open, holePixels, holes, objects;
};

void StartPassOne(Run &run) {
  size_t chainSize = static_cast<size_t>(run.H) + 1;
  run.chains = {AllocateArray<int>(chainSize), AllocateArray<int>(chainSize), AllocateArray<int>(chainSize),
                AllocateArray<int>(chainSize), -1, -1};
  const size_t step = static_cast<size_t>(run.W) + 1;
  run.labels = AllocateArray<int32_t>(step);
  run.parent = AllocateArray<int32_t>(step);
  for (size_t c = 0; c < step; ++c) run.labels[c] = kBorder;
  run.parent[kBorder] = 0;
  run.counter = 2;
  run.firstRow = run.endRow = run.H;
}

// The label of a background pixel from its upper and left neighbours, or a
// new one.
int32_t LabelPixel(Run &run, int32_t above, int32_t left) {
  int32_t *&parent = run.parent;
  if (above != 0 && left != 0) {
    int32_t a = Trace(parent, above), b = Trace(parent, left);
    if (a == b) return a;
    if (b == kBorder) {
      parent[a] = kBorder;
      return kBorder;
    }
    parent[b] = a;
    return a;
  }
  if (above != 0) return Trace(parent, above);
  if (left != 0) return Trace(parent, left);
  // Labels are 32-bit; running out of them is as fatal as running out
  // of memory for them.
  if (run.counter == std::numeric_limits<int32_t>::max()) Error("memory re-allocation error.");
  const size_t step = static_cast<size_t>(run.W) + 1;
  if (static_cast<size_t>(run.counter) % step == 0)
    parent = ResizeArray(parent, static_cast<size_t>(run.counter) + step, "memory re-allocation error.");
  parent[run.counter] = 0;
  return run.counter++;
}

// Pass 1: background labels row by row, and the object's corner chains.
void LabelAndCollect(Run &run) {
  const int W = run.W;
  for (int r = 0; r < run.H; ++r) {
    const uint16_t *row = run.rows[r];
    int x0 = -1, x1 = -1;
    for (int c = 0; c < W; ++c) {
      if (object[row[c]]) {
        run.labels[c + 1] = 0;
        if (x0 < 0) x0 = c;
        x1 = c;
        continue;
      }
      run.labels[c + 1] = LabelPixel(run, run.labels[c + 1], run.labels[c]);
    }
    if (x0 < 0) continue;
    // Every background pixel of the first object row is joined to the
    // border through the rows above, which hold no object.
    if (!AddChainRow(run.chains, r, x0, x1))
      run.firstRow = r;
    else if (W > 1 && run.labels[W] != 0)
      JoinBorder(run.parent, run.labels[W]);
    run.endRow = r + 1;
  }
}

// Gives every label its class label: 1 for background that reaches the
// border, otherwise the root of its hole, which counts the holes.
void ResolveLabels(Run &run) {
  // The bottom row touches the border; column 0 is joined through the sentinel.
  if (run.H > 1 && run.W > 1)
    for (int c = run.W - 1; c >= 1; --c)
      if (run.labels[c + 1] != 0) JoinBorder(run.parent, run.labels[c + 1]);
  int32_t *parent = run.parent;
  for (int32_t l = 2; l < run.counter; ++l)
    if (parent[l] != 0) parent[l] = Trace(parent, parent[l]);
  for (int32_t l = 2; l < run.counter; ++l)
    if (parent[l] == 0) {
      parent[l] = l;
      ++run.holes;
    }
}

// Pass 2: the classes of the object rows, each row's span inside the hull
// from the chains.
void ClassRows(Run &run) {
  const int W = run.W;
  int32_t *labels = run.labels;
  for (int c = 0; c <= W; ++c) labels[c] = kBorder;
  int32_t counter2 = 2;
  Side left{run.chains.LX, run.chains.LY, 0, 0, 0, 0.0L};
  Side right{run.chains.RX, run.chains.RY, 0, 0, 0, 0.0L};
  for (int r = run.firstRow; r < run.endRow; ++r) {
    Advance(left, r);
    Advance(right, r);
    // The first column whose centre lies on or right of the left boundary,
    // and one past the last whose centre lies on or left of the right one;
    // the tolerance keeps centres on the boundary inside.
    long double first = (static_cast<long double>(r - left.y0) + 0.5L) * left.slope + left.x0 + 0.5L - 1e-9;
    // The right chain is mirrored, so its true boundary x = 1 - X runs with
    // the opposite slope.
    long double end = (static_cast<long double>(r - right.y0) + 0.5L) * -right.slope - right.x0 + 1.5L + 1e-9;
    int begin = Clamp(first, W), stop = Clamp(end, W);
    if (stop < begin) stop = begin;
    uint16_t *row = run.rows[r];
    for (int c = 0; c < begin; ++c) {
      labels[c + 1] = kBorder;
      row[c] = kOutside;
    }
    for (int c = begin; c < stop; ++c) {
      if (object[row[c]]) {
        labels[c + 1] = 0;
        row[c] = kObject;
        ++run.objects;
        continue;
      }
      int32_t l = labels[c + 1];
      if (l == 0) l = labels[c];
      if (l == 0) l = run.parent[counter2++];
      labels[c + 1] = l;
      if (l == kBorder) {
        row[c] = kOpen;
        ++run.open;
      } else {
        row[c] = kHole;
        ++run.holePixels;
      }
    }
    for (int c = stop; c < W; ++c) {
      labels[c + 1] = kBorder;
      row[c] = kOutside;
    }
  }
}

// The class image: pass 2 classed the object rows only; the rest lies
// outside the hull.  Without an object it is a 1-bit image of zeros.
void StoreClasses(Run &run, const char *newTIFF) {
  for (int r = 0; r < run.firstRow; ++r) ClearRow(run.rows[r], run.W);
  for (int r = run.endRow; r < run.H; ++r) ClearRow(run.rows[r], run.W);
  if (run.firstRow == run.H)
    StoreImageFile(newTIFF, run.W, run.H, 1, run.rows, nullptr);
  else
    StoreImageFile_CM(newTIFF, run.W, run.H, 2, cmR, cmG, cmB, run.rows, nullptr);
}

Run run;

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) Error("usage : pixhull orgTIFF rangeList {newTIFF}");
  const char *newTIFF = argc == 4 ? argv[3] : nullptr;
  ReadImageFile(argv[1], &run.W, &run.H, nullptr, &run.rows, nullptr);
  RangeList(argv[2], 65535, object);
  StartPassOne(run);
  LabelAndCollect(run);
  if (run.firstRow < run.H) {
    ResolveLabels(run);
    ClassRows(run);
  }
  if (newTIFF != nullptr) StoreClasses(run, newTIFF);
  printf("%lu\n%lu\t%lu\n%lu\n", run.open, run.holePixels, run.holes, run.objects);
  return FinishOutput();
}
