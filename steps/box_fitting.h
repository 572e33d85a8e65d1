// Box fitting about an axis, shared by voxbox_f and voxbox.
//
// CH_MM projects a set of 3D points onto the plane perpendicular to a unit
// axis, takes the convex hull of the projections, and with rotating calipers
// finds the direction of minimum width and the diameter of that 2D hull.
// Box 1 is aligned with the hull edge of minimum width, box 2 with the 2D
// diameter; both reach along the axis from a base level d0 to a far level d1
// (levels are values of the dot product of the axis with a point).
#pragma once

// The two boxes of one CH_MM call.  o, a and b lie in the base plane, a at
// distance A from o (across the edge, or across the diameter), b at distance
// B (along the edge, or along the diameter); c is o moved along the axis from
// level d0 to level d1.
struct BoxRecord {
  double A1, B1;
  double xo1, yo1, zo1, xa1, ya1, za1, xb1, yb1, zb1, xc1, yc1, zc1;
  double A2, B2;
  double xo2, yo2, zo2, xa2, ya2, za2, xb2, yb2, zb2, xc2, yc2, zc2;
};

// Memory that CH_MM works in, lent by the caller for n points: P and Q room
// for 2 x n doubles each, I for n ints, J for 2 x n ints.  The contents are
// overwritten by every call.
struct BoxScratch {
  double *P;
  double *Q;
  int *I;
  int *J;
};

// Axis tolerances: below this distance of the axis from the z axis the plane
// basis is the fixed one, dP = (1, 0, 0) and dQ = (0, 1, -w).
constexpr double CH_MM_TOLERANCE_F = 1e-9;  // voxbox_f
constexpr double CH_MM_TOLERANCE = 1e-7;    // voxbox

// Fits both boxes around the points list[0..n-1] of X, Y, Z about the unit
// axis (ax, ay, az).  Needs n >= 3 and projections that are not all
// collinear, which always holds for the vertices of a hull of voxels.
void CH_MM(int n, const int *X, const int *Y, const int *Z, const int *list, const BoxScratch &work, double ax,
           double ay, double az, double d0, double d1, double tolerance, BoxRecord &box);

// The two output blocks about a hull face's normal: H is the hull's height
// over the face, the distance from o to c.
void PrintFaceBlocks(double H, const BoxRecord &box);

// The two output blocks about the hull's diameter D.
void PrintDiameterBlocks(double D, const BoxRecord &box);

// The farthest pair of points among list[0..n-1] (n >= 2): *p and *q get
// their numbers, p the earlier in the list; the first such pair in list order
// wins.  Returns the squared distance.
double Diameter(int n, const int *X, const int *Y, const int *Z, const int *list, int *p, int *q);
