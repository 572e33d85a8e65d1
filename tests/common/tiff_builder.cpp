/*
 * Assembles a TIFF file in memory. The constructor writes the 8-byte header in the chosen byte
 * order and, when a directory size is given, reserves zeroed room for the directory. Blob appends
 * data and returns its offset, which the entry methods store in their value fields. Entries are
 * kept apart until Finish writes the directory and patches the header's directory offset.
 */
#include "tiff_builder.h"

#include <stdexcept>

namespace testcommon {

TiffBuilder::TiffBuilder(bool bigEndian, int directoryEntries) : big_(bigEndian), reserved_(directoryEntries) {
  data_ = big_ ? "MM" : "II";
  data_ += U16(42);
  data_ += U32(0);  // patched by Finish
  // Room for the directory: a 2-byte count, 12 bytes per entry and a 4-byte next-directory offset,
  // so 3 entries take 2 + 36 + 4 = 42 bytes.
  if (reserved_ > 0) data_.append(2 + 12 * static_cast<size_t>(reserved_) + 4, '\0');
}

std::string TiffBuilder::U16(uint32_t v) const {
  std::string s(2, '\0');
  s[big_ ? 1 : 0] = static_cast<char>(v & 0xff);
  s[big_ ? 0 : 1] = static_cast<char>(v >> 8 & 0xff);
  return s;
}

std::string TiffBuilder::U32(uint32_t v) const {
  return big_ ? U16(v >> 16) + U16(v & 0xffff) : U16(v & 0xffff) + U16(v >> 16);
}

uint32_t TiffBuilder::Blob(const std::string &bytes, bool pad) {
  uint32_t offset = static_cast<uint32_t>(data_.size());
  data_ += bytes;
  // Padding keeps the next blob on an even offset, as TIFF asks of offsets.
  if (pad && data_.size() % 2) data_ += '\0';
  return offset;
}

void TiffBuilder::Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  std::string e = U16(tag) + U16(type) + U32(count);
  // A single SHORT fills the first two value bytes, so in big-endian order 5 is stored as 00 05 00
  // 00, not 00 00 00 05.
  e += type == 3 && count == 1 ? U16(value) + U16(0) : U32(value);
  entries_.push_back(e);
}

void TiffBuilder::Shorts(uint16_t tag, const std::vector<uint32_t> &v) {
  std::string bytes;
  for (uint32_t x : v) bytes += U16(x);
  std::string e = U16(tag) + U16(3) + U32(static_cast<uint32_t>(v.size()));
  // Up to two SHORTs fit in the four value bytes; three or more go to a blob, and the entry holds
  // its offset.
  if (v.size() <= 2) {
    bytes.resize(4, '\0');
    e += bytes;
  } else {
    e += U32(Blob(bytes));
  }
  entries_.push_back(e);
}

void TiffBuilder::Longs(uint16_t tag, const std::vector<uint32_t> &v) {
  std::string bytes;
  for (uint32_t x : v) bytes += U32(x);
  std::string e = U16(tag) + U16(4) + U32(static_cast<uint32_t>(v.size()));
  e += v.size() == 1 ? bytes : U32(Blob(bytes));
  entries_.push_back(e);
}

void TiffBuilder::Ascii(uint16_t tag, const std::string &text) {
  std::string bytes = text + '\0';
  std::string e = U16(tag) + U16(2) + U32(static_cast<uint32_t>(bytes.size()));
  if (bytes.size() <= 4) {
    bytes.resize(4, '\0');
    e += bytes;
  } else {
    e += U32(Blob(bytes));
  }
  entries_.push_back(e);
}

std::string TiffBuilder::Finish() const {
  std::string directory = U16(static_cast<uint32_t>(entries_.size()));
  for (const std::string &e : entries_) directory += e;
  directory += U32(0);
  std::string out = data_;
  if (reserved_ > 0) {
    // The reserved space was sized for exactly reserved_ entries, so any other count is refused.
    if (entries_.size() != static_cast<size_t>(reserved_)) throw std::logic_error("directory of another size");
    out.replace(4, 4, U32(8));
    out.replace(8, directory.size(), directory);
    return out;
  }
  // The directory goes after everything else, so its offset is the current size.
  out.replace(4, 4, U32(static_cast<uint32_t>(out.size())));
  return out + directory;
}

}  // namespace testcommon
