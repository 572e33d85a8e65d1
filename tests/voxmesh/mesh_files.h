// Stacks written with libtiff, and the STL and PLY files of the mesh
// programs read back and checked field by field.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mesh_check.h"
#include "stack.h"
#include "testcommon.h"

namespace voxtest {

using stackfixture::Stack;

// Writes slices s00.tif, s01.tif, ... (compression alternating between LZW
// and none, starting with first) and the name file names.txt into dir.
void WriteStack(const std::string &dir, const Stack &stack, int firstCompression = 5);

// The distinct corners of the voxels whose sample the predicate selects.
std::vector<meshcheck::P> SelectedCorners(const Stack &stack,
                                          const std::function<bool(uint16_t)> &selected);

struct Facet {
  meshcheck::Tri tri;
  float normal[3];
  uint16_t attribute;
};

// Parses a binary STL file and checks what depends only on the corners:
// the zero header, the count against the length, corners that are integers,
// the normal equal to (B - A) x (C - A) and the attribute built from it.
// Returns "" or the first fault.
std::string ParseStl(const std::string &bytes, std::vector<Facet> *facets);

struct PlyFace {
  unsigned char rgb[3];
  int32_t index[3];
};

struct Ply {
  std::vector<meshcheck::P> vertices;
  std::vector<PlyFace> faces;
  std::vector<meshcheck::Tri> Tris() const;
};

// Parses a binary PLY file, checking the exact header, the length, integer
// vertices, face records of three valid indices and colours that match the
// normal of each face.
std::string ParsePly(const std::string &bytes, Ply *ply);

// The exact header for v vertices and f faces.
std::string PlyHeader(int v, int f);

std::vector<meshcheck::Tri> Tris(const std::vector<Facet> &facets);

}  // namespace voxtest
