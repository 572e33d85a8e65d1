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

#include "allocate.h"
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

// The root of label, with every entry on the way set to it.  Iterative, so
// that a long chain of parents cannot exhaust the stack.
int32_t Trace(int32_t *parent, int32_t label) {
  int32_t root = label;
  while (parent[root] != 0) root = parent[root];
  while (parent[label] != 0) {
    int32_t next = parent[label];
    parent[label] = root;
    label = next;
  }
  return root;
}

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

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) Error("usage : pixhull orgTIFF rangeList {newTIFF}");
  const char *newTIFF = argc == 4 ? argv[3] : nullptr;
  int W, H;
  ImageRows rows;
  ReadImageFile(argv[1], &W, &H, nullptr, &rows, nullptr);
  RangeList(argv[2], 65535, object);

  size_t chainSize = static_cast<size_t>(H) + 1;
  int *LX = static_cast<int *>(Allocate(chainSize, sizeof(int)));
  int *LY = static_cast<int *>(Allocate(chainSize, sizeof(int)));
  int *RX = static_cast<int *>(Allocate(chainSize, sizeof(int)));
  int *RY = static_cast<int *>(Allocate(chainSize, sizeof(int)));
  const size_t step = static_cast<size_t>(W) + 1;
  // Entry 0 is the sentinel left of column 0; entry c + 1 is column c.
  int32_t *labels = static_cast<int32_t *>(Allocate(step, sizeof(int32_t)));
  int32_t *parent = static_cast<int32_t *>(Allocate(step, sizeof(int32_t)));
  for (size_t c = 0; c < step; ++c) labels[c] = kBorder;
  parent[kBorder] = 0;
  int32_t counter = 2;

  int lastL = 1, lastR = 1;
  int firstRow = H, endRow = H;
  for (int r = 0; r < H; ++r) {
    const uint16_t *row = rows[r];
    int x0 = -1, x1 = -1;
    for (int c = 0; c < W; ++c) {
      if (object[row[c]]) {
        labels[c + 1] = 0;
        if (x0 < 0) x0 = c;
        x1 = c;
        continue;
      }
      int32_t above = labels[c + 1], left = labels[c];
      int32_t label;
      if (above != 0 && left != 0) {
        int32_t a = Trace(parent, above), b = Trace(parent, left);
        if (a == b) {
          label = a;
        } else if (b == kBorder) {
          parent[a] = kBorder;
          label = kBorder;
        } else {
          parent[b] = a;
          label = a;
        }
      } else if (above != 0) {
        label = Trace(parent, above);
      } else if (left != 0) {
        label = Trace(parent, left);
      } else {
        // Labels are 32-bit; running out of them is as fatal as running out
        // of memory for them.
        if (counter == std::numeric_limits<int32_t>::max()) Error("memory re-allocation error.");
        if (static_cast<size_t>(counter) % step == 0) {
          size_t size = static_cast<size_t>(counter) + step;
          void *grown = size > SIZE_MAX / sizeof(int32_t) ? nullptr : realloc(parent, size * sizeof(int32_t));
          if (grown == nullptr) Error("memory re-allocation error.");
          parent = static_cast<int32_t *>(grown);
        }
        parent[counter] = 0;
        label = counter++;
      }
      labels[c + 1] = label;
    }
    if (x0 < 0) continue;
    if (firstRow == H) {
      // Every background pixel of this row is joined to the border through
      // the rows above, which hold no object.
      LX[0] = LX[1] = x0;
      LY[0] = r;
      LY[1] = r + 1;
      RX[0] = RX[1] = -x1;
      RY[0] = r;
      RY[1] = r + 1;
      firstRow = r;
    } else {
      lastL = Append(lastL, LX, LY, x0, r);
      lastR = Append(lastR, RX, RY, -x1, r);
      if (W > 1 && labels[W] != 0) JoinBorder(parent, labels[W]);
    }
    endRow = r + 1;
  }

  if (firstRow == H) {
    if (newTIFF != nullptr) {
      for (int r = 0; r < H; ++r) ClearRow(rows[r], W);
      StoreImageFile(newTIFF, W, H, 1, rows, nullptr);
    }
    printf("%lu\n%lu\t%lu\n%lu\n", 0ul, 0ul, 0ul, 0ul);
    return FinishOutput();
  }

  // The bottom row touches the border; column 0 is joined through the sentinel.
  if (H > 1 && W > 1)
    for (int c = W - 1; c >= 1; --c)
      if (labels[c + 1] != 0) JoinBorder(parent, labels[c + 1]);

  // Give every label its class label: 1 for background that reaches the
  // border, otherwise the root of its hole.
  unsigned long open = 0, holePixels = 0, holes = 0, objects = 0;
  for (int32_t l = 2; l < counter; ++l)
    if (parent[l] != 0) parent[l] = Trace(parent, parent[l]);
  for (int32_t l = 2; l < counter; ++l)
    if (parent[l] == 0) {
      parent[l] = l;
      ++holes;
    }

  for (size_t c = 0; c < step; ++c) labels[c] = kBorder;
  int32_t counter2 = 2;
  Side left{LX, LY, 0, 0, 0, 0.0L};
  Side right{RX, RY, 0, 0, 0, 0.0L};
  for (int r = firstRow; r < endRow; ++r) {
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
    uint16_t *row = rows[r];
    for (int c = 0; c < begin; ++c) {
      labels[c + 1] = kBorder;
      row[c] = kOutside;
    }
    for (int c = begin; c < stop; ++c) {
      if (object[row[c]]) {
        labels[c + 1] = 0;
        row[c] = kObject;
        ++objects;
        continue;
      }
      int32_t l = labels[c + 1];
      if (l == 0) l = labels[c];
      if (l == 0) l = parent[counter2++];
      labels[c + 1] = l;
      if (l == kBorder) {
        row[c] = kOpen;
        ++open;
      } else {
        row[c] = kHole;
        ++holePixels;
      }
    }
    for (int c = stop; c < W; ++c) {
      labels[c + 1] = kBorder;
      row[c] = kOutside;
    }
  }

  if (newTIFF != nullptr) {
    // Pass 2 classed the object rows only; the rest lies outside the hull.
    for (int r = 0; r < firstRow; ++r) ClearRow(rows[r], W);
    for (int r = endRow; r < H; ++r) ClearRow(rows[r], W);
    StoreImageFile_CM(newTIFF, W, H, 2, cmR, cmG, cmB, rows, nullptr);
  }
  printf("%lu\n%lu\t%lu\n%lu\n", open, holePixels, holes, objects);
  return FinishOutput();
}
