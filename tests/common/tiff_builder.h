// Hand-made TIFF files, byte by byte, for files no well-behaved writer makes.
// Needs nothing but the standard library, so that the fuzz targets' slice
// files are built with it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testcommon {

// Builds TIFF files byte by byte, for files no well-behaved writer makes:
// entries in any order, wrong types and counts, truncations, bad strips.
class TiffBuilder {
 public:
  // With directoryEntries > 0 the directory, of exactly that many entries,
  // stands right after the header and the blobs follow it; otherwise it is
  // written after the blobs.
  explicit TiffBuilder(bool bigEndian = false, int directoryEntries = 0);
  // Appends raw bytes (padded to an even length unless pad is false) and
  // returns their offset.
  uint32_t Blob(const std::string &bytes, bool pad = true);
  // Where the next blob goes.
  uint32_t Size() const { return static_cast<uint32_t>(data_.size()); }
  // One directory entry, with the 4 value bytes given as a number that is
  // stored left-justified for SHORT (type 3) and whole for other types.
  void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value);
  void Short(uint16_t tag, uint16_t v) { Entry(tag, 3, 1, v); }
  void Long(uint16_t tag, uint32_t v) { Entry(tag, 4, 1, v); }
  // SHORT or LONG arrays, in the entry when they fit, else in a blob.
  void Shorts(uint16_t tag, const std::vector<uint32_t> &v);
  void Longs(uint16_t tag, const std::vector<uint32_t> &v);
  void Ascii(uint16_t tag, const std::string &text);  // text plus its NUL
  // The file: header, blobs, then the directory (or header, directory,
  // blobs).
  std::string Finish() const;
  // A 16-bit or 32-bit number in the file's byte order.
  std::string U16(uint32_t v) const;
  std::string U32(uint32_t v) const;

 private:
  bool big_;
  int reserved_;
  std::string data_;
  std::vector<std::string> entries_;
};

}  // namespace testcommon
