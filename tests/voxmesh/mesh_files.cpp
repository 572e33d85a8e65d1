/*
 * Writes test stacks through the stack fixture and reads the STL and PLY files of the mesh
 * programs back as exact integer triangles. WriteStack and SelectedCorners use the same Stack, so
 * the corners a mesh is checked against come from the same samples that were written. ParseStl and
 * ParsePly check each record against the normal of its own corners before keeping it, so callers
 * can compare the Tris() lists directly. PlyHeader builds the expected header for the tests and is
 * also what ParsePly compares the header it reads against.
 */
#include "mesh_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace voxtest {

void WriteStack(const std::string &dir, const Stack &stack, int firstCompression) {
  // The second compression is the other of 5 and 1. A first of 5 gives 5, 1, 5, ..., a first of 1
  // gives 1, 5, 1, ..., and any other first value is paired with 5.
  stackfixture::WriteStack(dir, stack, {"s", firstCompression, firstCompression == 5 ? 1 : 5});
}

std::vector<meshcheck::P> SelectedCorners(const Stack &stack,
                                          const std::function<bool(uint16_t)> &selected) {
  return meshcheck::VoxelCorners(
      stack.Width(), stack.Height(), static_cast<int>(stack.slices.size()),
      [&](int x, int y, int z) { return selected(stack.At(x, y, z)); });
}

namespace {

template <typename T>
T Get(const std::string &bytes, size_t offset) {
  T v;
  // memcpy, unlike a pointer cast, has no alignment requirement, so reads at odd offsets such as
  // 84 + 50k + 48 are allowed.
  memcpy(&v, bytes.data() + offset, sizeof v);  // the test hosts are little-endian
  return v;
}

// A float that must hold an integer.
bool Whole(float f, int64_t *v) {
  // Rejects NaN, infinities and fractions, so a corner such as 2.5 fails the parse instead of
  // being cut to 2 by the cast.
  if (!std::isfinite(f) || std::floor(f) != f) return false;
  *v = static_cast<int64_t>(f);
  return true;
}

}  // namespace

std::vector<meshcheck::Tri> Tris(const std::vector<Facet> &facets) {
  std::vector<meshcheck::Tri> tris;
  for (const Facet &f : facets) tris.push_back(f.tri);
  return tris;
}

std::string ParseStl(const std::string &bytes, std::vector<Facet> *facets) {
  facets->clear();
  // The 84 bytes are the 80-byte header plus the 32-bit facet count read at offset 80.
  if (bytes.size() < 84) return "shorter than the STL header";
  for (int k = 0; k < 80; ++k)
    if (bytes[k] != 0) return "header byte " + std::to_string(k) + " is not 0";
  const uint32_t count = Get<uint32_t>(bytes, 80);
  // Each facet record is 50 bytes: twelve floats (the normal, then three corners) and a 16-bit
  // attribute. The size_t cast keeps 50 * count from wrapping in 32 bits. The exact length match
  // ensures every Get below stays inside bytes.
  if (bytes.size() != 84 + 50 * static_cast<size_t>(count))
    return "length " + std::to_string(bytes.size()) + " does not fit " + std::to_string(count) +
           " facets";
  for (uint32_t k = 0; k < count; ++k) {
    const size_t at = 84 + 50 * static_cast<size_t>(k);
    Facet f;
    for (int c = 0; c < 3; ++c) f.normal[c] = Get<float>(bytes, at + 4 * c);
    for (int v = 0; v < 3; ++v) {
      int64_t xyz[3];
      for (int c = 0; c < 3; ++c)
        if (!Whole(Get<float>(bytes, at + 12 + 12 * v + 4 * c), &xyz[c]))
          return "facet " + std::to_string(k) + " has a corner off the integers";
      f.tri[v] = {xyz[0], xyz[1], xyz[2]};
    }
    f.attribute = Get<uint16_t>(bytes, at + 48);
    // The stored normal is compared with the integer cross product converted to float. For
    // example, half of a 3 by 2 rectangle lying in a z plane has the normal (0, 0, ±6).
    const meshcheck::P n = meshcheck::Normal(f.tri);
    const int64_t nv[3] = {n.x, n.y, n.z};
    uint16_t attribute = 0x8000;
    for (int c = 0; c < 3; ++c) {
      if (f.normal[c] != static_cast<float>(nv[c]))
        return "facet " + std::to_string(k) + " normal component " + std::to_string(c) +
               " is not (B - A) x (C - A)";
      // Bit 0x8000 is always set, and each non-zero normal component adds its own five-bit field.
      // A facet with normal (0, 0, 6) must carry 0x801F, and one along x must carry 0xFC00.
      if (nv[c] != 0) attribute |= c == 0 ? 0x7C00 : c == 1 ? 0x03E0 : 0x001F;
    }
    if (f.attribute != attribute) return "facet " + std::to_string(k) + " has a wrong attribute";
    facets->push_back(f);
  }
  return "";
}

std::string PlyHeader(int v, int f) {
  char text[512];
  snprintf(text, sizeof text,
           "ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\n"
           "property float y\nproperty float z\nelement face %d\nproperty uchar red\n"
           "property uchar green\nproperty uchar blue\nproperty list uchar int vertex_indices\n"
           "end_header\n",
           v, f);
  return text;
}

// Relies on the indices having been checked by ParsePly to lie within vertices.
std::vector<meshcheck::Tri> Ply::Tris() const {
  std::vector<meshcheck::Tri> tris;
  for (const PlyFace &f : faces)
    tris.push_back({vertices[f.index[0]], vertices[f.index[1]], vertices[f.index[2]]});
  return tris;
}

std::string ParsePly(const std::string &bytes, Ply *ply) {
  ply->vertices.clear();
  ply->faces.clear();
  const char *end = "end_header\n";
  const size_t stop = bytes.find(end);
  if (stop == std::string::npos) return "no end of header";
  // The header runs up to and including end_header and its newline; the binary body starts right
  // after it.
  const std::string header = bytes.substr(0, stop + strlen(end));
  int v = -1, f = -1;
  const size_t vat = header.find("element vertex "), fat = header.find("element face ");
  if (vat == std::string::npos || fat == std::string::npos) return "header without counts";
  // 15 and 13 are the lengths of "element vertex " and "element face ", so atoi reads the count
  // that follows each.
  v = atoi(header.c_str() + vat + 15);
  f = atoi(header.c_str() + fat + 13);
  // Rebuilding the header from the two counts and requiring equality rejects any other format,
  // property list, property order or spacing.
  if (header != PlyHeader(v, f)) return "unexpected header:\n" + header;
  // Each vertex is three 32-bit floats (12 bytes). Each face is three colour bytes, a count byte
  // and three 32-bit indices (16 bytes). So 8 vertices and 12 faces take 96 + 192 bytes after the
  // header.
  if (bytes.size() != header.size() + 12 * static_cast<size_t>(v) + 16 * static_cast<size_t>(f))
    return "length does not fit the counts";
  size_t at = header.size();
  for (int k = 0; k < v; ++k, at += 12) {
    int64_t xyz[3];
    for (int c = 0; c < 3; ++c)
      if (!Whole(Get<float>(bytes, at + 4 * c), &xyz[c])) return "vertex off the integers";
    ply->vertices.push_back({xyz[0], xyz[1], xyz[2]});
  }
  for (int k = 0; k < f; ++k, at += 16) {
    PlyFace face;
    for (int c = 0; c < 3; ++c) face.rgb[c] = static_cast<unsigned char>(bytes[at + c]);
    if (static_cast<unsigned char>(bytes[at + 3]) != 3) return "face without count 3";
    for (int c = 0; c < 3; ++c) {
      face.index[c] = Get<int32_t>(bytes, at + 4 + 4 * c);
      if (face.index[c] < 0 || face.index[c] >= v) return "face index out of range";
    }
    const meshcheck::P n = meshcheck::Normal(
        {ply->vertices[face.index[0]], ply->vertices[face.index[1]], ply->vertices[face.index[2]]});
    const int64_t nv[3] = {n.x, n.y, n.z};
    // A colour channel is 255 exactly when the face normal has a non-zero component on that axis,
    // so a face pointing along z must be (0, 0, 255).
    for (int c = 0; c < 3; ++c)
      if (face.rgb[c] != (nv[c] != 0 ? 255 : 0))
        return "face " + std::to_string(k) + " has a colour that does not match its normal";
    ply->faces.push_back(face);
  }
  return "";
}

}  // namespace voxtest
