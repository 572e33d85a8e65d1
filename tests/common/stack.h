// Labelled slice stacks for the slice-stack program tests: a volume of samples
// written as one TIFF file per slice plus a name file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "testcommon.h"

namespace stackfixture {

// A stack of equal-sized slices, sample (x, y, z) at at(x, y, z).
struct Volume {
  int nx = 0, ny = 0, nz = 0;
  std::vector<uint16_t> samples;
  Volume(int x, int y, int z) : nx(x), ny(y), nz(z), samples(static_cast<size_t>(x) * y * z, 0) {}
  uint16_t &at(int x, int y, int z) { return samples[(static_cast<size_t>(z) * ny + y) * nx + x]; }
  uint16_t at(int x, int y, int z) const { return samples[(static_cast<size_t>(z) * ny + y) * nx + x]; }
};

// A stack of slices, each of its own size; the frame is the largest width by
// the largest height, and a smaller slice is padded with samples of 0.
struct Stack {
  std::vector<testcommon::Image> slices;
  int Width() const;
  int Height() const;
  int Depth() const { return static_cast<int>(slices.size()); }
  // The sample of voxel (x, y, z) in the frame, 0 in the padding.
  uint16_t At(int x, int y, int z) const;
};

// How the slices of a stack are stored: as dir/<prefix>NN.tif (two digits or
// more), slice z with compression (1 none, 5 LZW, 32773 PackBits), or with
// oddCompression at odd z when that is set; the name file is dir/names.txt.
struct SliceFiles {
  const char *prefix = "s";
  int compression = 1;
  int oddCompression = 0;
};

// Writes the slices and the name file; returns the name file's path.
std::string WriteStack(const std::string &dir, const Stack &stack, const SliceFiles &files = {});

// Writes a volume's slices (16-bit when a sample needs it, else 8-bit) the
// same way.
std::string WriteStack(const testcommon::TempDir &dir, const Volume &v);

// Writes slices of their own sizes in the given order, as above.
std::string WriteSlices(const testcommon::TempDir &dir, const std::vector<testcommon::Image> &slices);

// Writes dir/name: a slice of 2^27 x 2^13 samples, a frame of 2 TiB, more
// than any memory holds, to provoke allocation failures.  Its strips could
// give that many samples, as the reader checks before it takes memory: one
// LZW strip a row, every strip on the same 40,000 bytes, which LZW may
// expand to more than a row's 2^27 bytes.  Nothing is decoded before the
// frame is refused.
inline void WriteHugeSlice(const testcommon::TempDir &dir, const std::string &name) {
  constexpr uint32_t kWidth = 1u << 27, kHeight = 1u << 13, kStripBytes = 40000;
  testcommon::TiffBuilder b;
  const uint32_t strip = b.Blob(std::string(kStripBytes, '\0'));
  b.Long(256, kWidth);
  b.Long(257, kHeight);
  b.Short(258, 8);
  b.Short(259, 5);
  b.Short(262, 1);
  b.Longs(273, std::vector<uint32_t>(kHeight, strip));
  b.Long(278, 1);
  b.Longs(279, std::vector<uint32_t>(kHeight, kStripBytes));
  testcommon::WriteFile(dir / name, b.Finish());
}

}  // namespace stackfixture
