// pixbox: for every selected sample value of one image, the box of minimum
// width and the box along the diameter of the value's 2D hull, found in one
// rotating-calipers pass over the hull polygon.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "allocation.h"
#include "imaging.h"
#include "value_rows.h"

namespace {

// The two chains of one sample value in one pair of arrays: the left chain at
// 0 to cap - 1, the mirrored right chain at cap to 2 x cap - 1.
struct LabelHull {
  int cap;
  CornerChainPair chains;  // LX, LY at X, Y; RX, RY at X + cap, Y + cap
  int *X, *Y;
};

unsigned char object[65536];  // the range table
int L[65536];                 // first column of a value in the current row; width when unmet
int R[65536];                 // last column of a value in the current row
LabelHull *T[65536];          // a value's hull, null until it first occurs
uint16_t S[65536];            // values met in the current row, in order of first meeting

// Turns the two chains into the hull polygon in place: down the left side,
// then up the right side in true coordinates.  Returns the vertex count.
int Polygon(LabelHull &h) {
  int *RX = h.X + h.cap, *RY = h.Y + h.cap;
  const int lastL = h.chains.lastL, lastR = h.chains.lastR;
  for (int i = 0, k = lastR; i <= k; ++i, --k) {
    int x = RX[i], y = RY[i];
    RX[i] = 1 - RX[k];
    RY[i] = RY[k];
    RX[k] = 1 - x;
    RY[k] = y;
  }
  // The right half starts at cap > lastL, so the copy never overtakes what
  // it still has to read.
  for (int k = 0; k <= lastR; ++k) {
    h.X[lastL + 1 + k] = RX[k];
    h.Y[lastL + 1 + k] = RY[k];
  }
  return lastL + lastR + 2;
}

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }

int64_t Distance2(const int *X, const int *Y, int a, int b) {
  int64_t dx = X[a] - X[b], dy = Y[a] - Y[b];
  return dx * dx + dy * dy;
}

// A box frame: the unit vector (dx, dy) and its normal (dy, -dx).
struct Frame {
  double dx, dy;
};

Frame Toward(const int *X, const int *Y, int from, int to) {
  double ex = X[to] - X[from], ey = Y[to] - Y[from];
  double length = sqrt(ex * ex + ey * ey);
  return Frame{ex / length, ey / length};
}

double Along(const Frame &f, double x, double y) { return f.dx * x + f.dy * y; }
double Across(const Frame &f, double x, double y) { return f.dy * x - f.dx * y; }
double ImageX(const Frame &f, double s, double t) { return s * f.dx + t * f.dy; }
double ImageY(const Frame &f, double s, double t) { return s * f.dy - t * f.dx; }

// The least and greatest projection of the polygon's vertices.
double Projection(const Frame &f, bool across, double x, double y) {
  return across ? Across(f, x, y) : Along(f, x, y);
}

void Extent(const Frame &f, bool across, const int *X, const int *Y, int n, double &low, double &high) {
  low = high = Projection(f, across, X[0], Y[0]);
  for (int k = 1; k < n; ++k) {
    double p = Projection(f, across, X[k], Y[k]);
    if (p < low) low = p;
    if (p > high) high = p;
  }
}

void PrintBoxes(int value, const int *X, const int *Y, int n) {
  // Squared widths and distances come from exact integers; extended
  // precision keeps their ties exact so that the first of equals wins.
  int a = 0, j = 1;  // the antipodal vertex and the one after it
  long double minWidth2 = 0, maxDistance2 = 0;
  int edgeFrom = 0, edgeTo = 0, far = 0, d1 = 0, d2 = 0;
  for (int i = 0; i < n; ++i) {
    int q = i == 0 ? n - 1 : i - 1;
    int64_t ex = X[i] - X[q], ey = Y[i] - Y[q];
    while (Cross(X[j] - X[a], Y[j] - Y[a], ex, ey) > 0) {
      a = j;
      j = (j + 1) % n;
    }
    int64_t c = ey * (X[q] - X[a]) - (Y[q] - Y[a]) * ex;
    long double width2 = static_cast<long double>(c) * static_cast<long double>(c) /
                         static_cast<long double>(ex * ex + ey * ey);
    if (i == 0 || width2 < minWidth2) {
      minWidth2 = width2;
      edgeFrom = q;
      edgeTo = i;
      far = a;
    }
    for (int end : {q, i}) {
      long double distance2 = static_cast<long double>(Distance2(X, Y, end, a));
      if (distance2 > maxDistance2) {
        maxDistance2 = distance2;
        d1 = end;
        d2 = a;
      }
    }
  }

  Frame u = Toward(X, Y, edgeFrom, edgeTo);
  double c1 = Across(u, X[edgeTo], Y[edgeTo]), c2 = Across(u, X[far], Y[far]);
  double smin, smax;
  Extent(u, false, X, Y, n, smin, smax);

  Frame w = Toward(X, Y, d1, d2);
  double e1 = Along(w, X[d1], Y[d1]), e2 = Along(w, X[d2], Y[d2]);
  double tmin, tmax;
  Extent(w, true, X, Y, n, tmin, tmax);

  double width = static_cast<double>(sqrtl(minWidth2));
  double diameter = static_cast<double>(sqrtl(maxDistance2));
  printf("%d\n%lg\t%lg\n%lg\t%lg\t%lg\t%lg\t%lg\t%lg\n%lg\t%lg\n%lg\t%lg\t%lg\t%lg\t%lg\t%lg\n", value, width,
         smax - smin, ImageX(u, smin, c1), ImageY(u, smin, c1), ImageX(u, smin, c2), ImageY(u, smin, c2),
         ImageX(u, smax, c1), ImageY(u, smax, c1), tmax - tmin, diameter, ImageX(w, e1, tmin), ImageY(w, e1, tmin),
         ImageX(w, e1, tmax), ImageY(w, e1, tmax), ImageX(w, e2, tmin), ImageY(w, e2, tmin));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) Error("usage : pixbox TIFF rangeList");
  int width, height;
  ImageRows rows;
  ReadImageFile(argv[1], &width, &height, nullptr, &rows, nullptr);
  RangeList(argv[2], 65535, object);

  ForEachRowValue(rows, width, height, object, L, R, S, [height](uint16_t v, int r, int first, int last) {
    LabelHull *h = T[v];
    if (h == nullptr) {
      size_t cap = static_cast<size_t>(height - r) + 1;
      if (cap > INT_MAX) Error("memory allocation error.");
      h = AllocateArray<LabelHull>(1);
      h->cap = static_cast<int>(cap);
      size_t n = 2 * cap;
      h->X = AllocateArray<int>(n);
      h->Y = AllocateArray<int>(n);
      h->chains = {h->X, h->Y, h->X + h->cap, h->Y + h->cap, -1, -1};
      T[v] = h;
    }
    AddChainRow(h->chains, r, first, last);
  });

  for (int v = 0; v < 65536; ++v) {
    LabelHull *h = T[v];
    if (h == nullptr) continue;
    int n = Polygon(*h);
    PrintBoxes(v, h->X, h->Y, n);
  }
  return FinishOutput();
}
