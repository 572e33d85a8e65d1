#include "planes.h"

#include <cstdint>
#include <cstdlib>

#include "imaging.h"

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

// A frame of ny rows of nx samples: one block with row pointers into it.
ImageRows NewFrame(int nx, int ny, const char *message) {
  const size_t width = static_cast<size_t>(nx), height = static_cast<size_t>(ny);
  // Row 0 always exists so that FreeFrame finds the block.
  ImageRows rows = static_cast<ImageRows>(malloc((height > 0 ? height : 1) * sizeof *rows));
  if (rows == nullptr) Error(message);
  if (height != 0 && width > SIZE_MAX / sizeof **rows / height) Error(message);
  uint16_t *block = static_cast<uint16_t *>(malloc(width * height * sizeof *block + 1));
  if (block == nullptr) Error(message);
  rows[0] = block;
  for (size_t r = 1; r < height; ++r) rows[r] = block + r * width;
  return rows;
}

void FreeFrame(ImageRows rows) {
  free(rows[0]);
  free(rows);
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
      p->LX = static_cast<int *>(malloc(room));
      if (p->LX == nullptr) Error(message);
      p->LY = static_cast<int *>(malloc(room));
      if (p->LY == nullptr) Error(message);
      p->RX = static_cast<int *>(malloc(room));
      if (p->RX == nullptr) Error(message);
      p->RY = static_cast<int *>(malloc(room));
      if (p->RY == nullptr) Error(message);
      p->lastL = p->lastR = 1;
      p->LX[0] = p->LX[1] = X1[v];
      p->LY[0] = p->RY[0] = r;
      p->LY[1] = p->RY[1] = r + 1;
      p->RX[0] = p->RX[1] = -X2[v];
      p->z = z;
      p->next = nullptr;
      L[v] = p;
      S2[nS2++] = static_cast<uint16_t>(v);
    } else {
      p->lastL = Append(p->lastL, p->LX, p->LY, X1[v], r);
      p->lastR = Append(p->lastR, p->RX, p->RY, -X2[v], r);
    }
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
    p->LX = Shrink(p->LX, p->lastL, message);
    p->LY = Shrink(p->LY, p->lastL, message);
    p->RX = Shrink(p->RX, p->lastR, message);
    p->RY = Shrink(p->RY, p->lastR, message);
    L[v] = nullptr;
    p->next = nullptr;
    T[v].total += (p->lastL + 1) + (p->lastR + 1);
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

  ImageRows current = NewFrame(W, H, msg.image);
  ImageRows previous = NewFrame(W, H, msg.image);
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
      ReadSliceImage(paths[s], W, H, current);
      free(paths[s]);
      paths[s] = nullptr;
    }
    for (int r = 0; r < H; ++r) {
      uint16_t *cur = current[r], *prev = previous[r];
      if (variant == kPlanesCHULL3) {
        for (int c = 0; c < W; ++c) {
          if (s > 0 && object[prev[c]]) Meet(prev[c], c);
          if (s < N) {
            const int v = cur[c];
            prev[c] = static_cast<uint16_t>(v);
            if (object[v]) Meet(v, c);
          }
        }
      } else if (s == 0 || s == N) {
        // The front of the first slice and the back of the last one.
        for (int c = 0; c < W; ++c) {
          const int v = cur[c];
          if (object[v]) Meet(v, c);
          prev[c] = static_cast<uint16_t>(v);
        }
      } else {
        // Only a change of value begins or ends a run along the pixel's
        // column of slices.
        for (int c = 0; c < W; ++c) {
          const int before = prev[c], after = cur[c];
          if (before != after) {
            if (object[before]) Meet(before, c);
            if (object[after]) Meet(after, c);
            prev[c] = static_cast<uint16_t>(after);
          }
        }
      }
      GrowChains(r, H, s, msg.chain);
    }
    ClosePlane(T, msg.shrink);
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
  for (const PlaneHull *p = list.first; p != nullptr; p = p->next) {
    int i = 0, j = 0;
    while (i <= p->lastL || j <= p->lastR) {
      if (i > p->lastL || (j <= p->lastR && p->RY[j] < p->LY[i])) {
        X[n] = 1 - p->RX[j];
        Y[n] = p->RY[j];
        ++j;
      } else {
        X[n] = p->LX[i];
        Y[n] = p->LY[i];
        ++i;
      }
      Z[n] = p->z;
      if (NAME != nullptr) NAME[n] = n;
      ++n;
    }
  }
  return n;
}

int RingPlanePoints(PlaneHullList &list, int *X, int *Y, int *Z) {
  int n = 0;
  PlaneHull *p = list.first;
  while (p != nullptr) {
    for (int i = 0; i <= p->lastL; ++i, ++n) {
      X[n] = p->LX[i];
      Y[n] = p->LY[i];
      Z[n] = p->z;
    }
    for (int j = p->lastR; j >= 0; --j, ++n) {
      X[n] = 1 - p->RX[j];
      Y[n] = p->RY[j];
      Z[n] = p->z;
    }
    PlaneHull *next = p->next;
    free(p->RY);
    free(p->RX);
    free(p->LY);
    free(p->LX);
    free(p);
    p = next;
  }
  list.first = nullptr;
  list.tail = &list.first;
  return n;
}
