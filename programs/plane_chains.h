// The two corner chains of one plane of a slice stack: the left side of the
// plane's object rows and the right side, mirrored (x = minus the last
// column, read back as 1 - X).  One pair serves every plane in turn.
#pragma once

struct PlaneChains {
  int *LX, *LY;  // left chain, ny + 1 entries each
  int *RX, *RY;  // right chain, mirrored
  int Ll, Lr;    // last indices; -1 while the plane has no object row
};

// Allocates chains for a frame of ny rows; false when memory runs out.
bool NewPlaneChains(PlaneChains &chains, int ny);
void FreePlaneChains(PlaneChains &chains);

inline void StartPlane(PlaneChains &chains) { chains.Ll = chains.Lr = -1; }

// Adds row r, whose first object column is x0 and last x1; rows come in
// increasing order.
void AddRow(PlaneChains &chains, int r, int x0, int x1);

// A plane made of the union of two slice masks (ny rows of nx bytes, 1 for
// object); a and b may be the same mask.
void ScanMaskPair(PlaneChains &chains, const unsigned char *a, const unsigned char *b, int nx,
                  int ny);
