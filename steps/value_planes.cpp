#include "value_planes.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "imaging.h"
#include "sample_span.h"

namespace {

// Per-value tables of one run, indexed by sample value.
unsigned char object[kSampleValues];  // the range table
int X1[kSampleValues];                // first column in the current row; W when not met
int X2[kSampleValues];                // last column in the current row
uint16_t S1[kSampleValues];           // values met in the current row
int nS1;
PlaneHull *L[kSampleValues];          // the value's record in the current plane
uint16_t S2[kSampleValues];           // values that got a record in the current plane
int nS2;
int W;                                // frame width: the "not met" mark of X1

// The messages of one variant.
struct Messages {
  const char *image;   // a frame
  const char *chain;   // a record or one of its chains
  const char *shrink;  // shrinking a chain at the end of a plane
};

const Messages kMessagesCHULL3 = {"no allocatable memory for image.",
                                  "no allocatable memory for 2D convex hull.",
                                  "memory re-allocation error."};
const Messages kMessagesCH3D = {"memory allocation error.", "memory allocation error.",
                                "memory allocation error."};

inline void Meet(int v, int c) {
  X2[v] = c;
  if (X1[v] == W) {
    X1[v] = c;
    S1[nS1++] = static_cast<uint16_t>(v);
  }
}

// A frame of ny rows of nx samples, one block with row pointers into it, and
// its block flags (FlagBlocks), SpanBlocks(nx) per row.
struct Frame {
  ImageRows rows;
  unsigned char *flags;
};

Frame NewFrame(int nx, int ny, const char *message) {
  const size_t width = static_cast<size_t>(nx), height = static_cast<size_t>(ny);
  // Row 0 always exists so that FreeFrame finds the block.
  ImageRows rows = static_cast<ImageRows>(malloc((height > 0 ? height : 1) * sizeof *rows));
  if (rows == nullptr) Error(message);
  if (height != 0 && width > SIZE_MAX / sizeof **rows / height) Error(message);
  uint16_t *block = static_cast<uint16_t *>(malloc(width * height * sizeof *block + 1));
  if (block == nullptr) Error(message);
  rows[0] = block;
  for (size_t r = 1; r < height; ++r) rows[r] = block + r * width;
  const size_t blocks = static_cast<size_t>(SpanBlocks(nx));
  unsigned char *flags = static_cast<unsigned char *>(malloc(blocks * height + 1));
  if (flags == nullptr) Error(message);
  return {rows, flags};
}

void FreeFrame(Frame frame) {
  free(frame.flags);
  free(frame.rows[0]);
  free(frame.rows);
}

// Turns the values met in row r (of a frame of height H) into chain
// vertices: a new record with hand-started chains for a value's first row
// in the plane, Append on both chains for every later row.
void GrowChains(int r, int H, int z, const char *message) {
  while (nS1 > 0) {
    const int v = S1[--nS1];
    PlaneHull *p = L[v];
    if (p == nullptr) {
      p = static_cast<PlaneHull *>(malloc(sizeof *p));
      if (p == nullptr) Error(message);
      const size_t room = static_cast<size_t>(H - r + 1) * sizeof(int);
      CornerChainPair &c = p->chains;
      c.LX = static_cast<int *>(malloc(room));
      if (c.LX == nullptr) Error(message);
      c.LY = static_cast<int *>(malloc(room));
      if (c.LY == nullptr) Error(message);
      c.RX = static_cast<int *>(malloc(room));
      if (c.RX == nullptr) Error(message);
      c.RY = static_cast<int *>(malloc(room));
      if (c.RY == nullptr) Error(message);
      ClearChainPair(c);
      p->z = z;
      p->next = nullptr;
      L[v] = p;
      S2[nS2++] = static_cast<uint16_t>(v);
    }
    AddChainRow(p->chains, r, X1[v], X2[v]);
    X1[v] = W;
  }
}

int *Shrink(int *a, int last, const char *message) {
  int *b = static_cast<int *>(realloc(a, static_cast<size_t>(last + 1) * sizeof *a));
  if (b == nullptr) Error(message);
  return b;
}

// Appends every record of the plane just scanned to its value's list.
void ClosePlane(PlaneHullList *T, const char *message) {
  while (nS2 > 0) {
    const int v = S2[--nS2];
    PlaneHull *p = L[v];
    CornerChainPair &c = p->chains;
    c.LX = Shrink(c.LX, c.lastL, message);
    c.LY = Shrink(c.LY, c.lastL, message);
    c.RX = Shrink(c.RX, c.lastR, message);
    c.RY = Shrink(c.RY, c.lastR, message);
    L[v] = nullptr;
    p->next = nullptr;
    T[v].total += (c.lastL + 1) + (c.lastR + 1);
    *T[v].tail = p;
    T[v].tail = &p->next;
  }
}

}  // namespace

int64_t CollectPlaneHulls(const char *directory, const char *nameFile, const char *rangeList,
                          PlaneVariant variant, PlaneHullList *T) {
  const Messages &msg = variant == kPlanesCH3D ? kMessagesCH3D : kMessagesCHULL3;
  int H = 0, N = 0;
  char **paths = CheckSliceImages(directory, nameFile, &W, &H, &N, nullptr);
  RangeList(rangeList, 65535, object);
  const SampleSpan span = SelectedSpan(object);

  Frame current = NewFrame(W, H, msg.image);
  Frame previous = NewFrame(W, H, msg.image);
  const size_t blocks = static_cast<size_t>(SpanBlocks(W));
  for (int v = 0; v < kSampleValues; ++v) {
    X1[v] = W;
    L[v] = nullptr;
    T[v].total = 0;
    T[v].first = nullptr;
    T[v].tail = &T[v].first;
  }
  nS1 = nS2 = 0;

  // Without slices there is no plane with samples in it.
  for (int s = 0; N > 0 && s <= N; ++s) {
    if (s < N) {
      ReadSliceImage(paths[s], W, H, current.rows);
      free(paths[s]);
      paths[s] = nullptr;
      for (int r = 0; r < H; ++r) FlagBlocks(current.rows[r], W, span, current.flags + r * blocks);
    }
    // Behind the last slice the last slice itself, in the previous frame.
    const Frame &back = s < N ? current : previous;
    for (int r = 0; r < H; ++r) {
      const uint16_t *prev = previous.rows[r], *cur = back.rows[r];
      const unsigned char *curFlags = back.flags + r * blocks;
      // A block that neither slice flags holds no sample in the span, so
      // nothing selected and nothing to meet.  Plane 0 has no slice before.
      const unsigned char *prevFlags = s > 0 ? previous.flags + r * blocks : curFlags;
      if (variant == kPlanesCHULL3 && s > 0 && s < N) {
        ScanFlaggedBlocks(W, prevFlags, curFlags, [&](int from, int to) {
          for (int c = from; c < to; ++c) {
            const int before = prev[c], after = cur[c];
            if ((object[before] | object[after]) == 0) continue;
            if (object[before]) Meet(before, c);
            if (object[after]) Meet(after, c);
          }
        });
      } else if (variant == kPlanesCHULL3 || s == 0 || s == N) {
        // The front of the first slice and the back of the last one.
        ScanFlaggedBlocks(W, curFlags, curFlags, [&](int from, int to) {
          for (int c = from; c < to; ++c) {
            const int v = cur[c];
            if (object[v]) Meet(v, c);
          }
        });
      } else {
        // Only a change of value begins or ends a run along the pixel's
        // column of slices.
        ScanFlaggedBlocks(W, prevFlags, curFlags, [&](int from, int to) {
          for (int c = from; c < to; ++c) {
            const int before = prev[c], after = cur[c];
            if (before != after) {
              if (object[before]) Meet(before, c);
              if (object[after]) Meet(after, c);
            }
          }
        });
      }
      GrowChains(r, H, s, msg.chain);
    }
    ClosePlane(T, msg.shrink);
    // The slice just scanned is the previous one of the next plane.
    if (s < N) std::swap(current, previous);
  }

  free(paths);
  FreeFrame(previous);
  FreeFrame(current);

  int64_t m = 0;
  for (int v = 0; v < kSampleValues; ++v) {
    if (T[v].total > m) m = T[v].total;
  }
  return m;
}

int MergePlanePoints(const PlaneHullList &list, int *X, int *Y, int *Z, int *NAME) {
  int n = 0;
  for (const PlaneHull *p = list.first; p != nullptr; p = p->next)
    n += MergeChainPair(p->chains, p->z, X + n, Y + n, Z + n);
  if (NAME != nullptr)
    for (int i = 0; i < n; ++i) NAME[i] = i;
  return n;
}

int RingPlanePoints(PlaneHullList &list, int *X, int *Y, int *Z) {
  int n = 0;
  PlaneHull *p = list.first;
  while (p != nullptr) {
    const CornerChainPair &c = p->chains;
    const int z = p->z;
    ForEachRingVertex(c, [&](int x, int y) {
      X[n] = x;
      Y[n] = y;
      Z[n] = z;
      ++n;
    });
    PlaneHull *next = p->next;
    free(c.RY);
    free(c.RX);
    free(c.LY);
    free(c.LX);
    free(p);
    p = next;
  }
  list.first = nullptr;
  list.tail = &list.first;
  return n;
}
