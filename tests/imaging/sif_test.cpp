// The LZW TIFF writer: the exact bytes of small files, the directory it
// builds, round trips through our reader and through libtiff, and the refusal
// of calls it cannot serve, a full disk among them.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imaging.h"
#include "testcommon.h"

namespace {

using testcommon::Image;
using testcommon::MakeImage;
using testcommon::RunFunction;
using testcommon::RunResult;
using testcommon::TempDir;

// Copies the first byte of a 16-bit 1 in memory, which is 1 only when the low byte is stored
// first.
bool LittleEndianHost() {
  const uint16_t probe = 1;
  unsigned char first;
  memcpy(&first, &probe, 1);
  return first == 1;
}

// Little-endian bytes, for the files expected on this host.
struct LE {
  std::string data;
  LE &B(std::initializer_list<int> bytes) {
    for (int v : bytes) data += static_cast<char>(v);
    return *this;
  }
  // A 16-bit value, low byte first.
  LE &S(unsigned v) { return B({static_cast<int>(v & 255), static_cast<int>(v >> 8 & 255)}); }
  // A 32-bit value as two 16-bit halves, low half first.
  LE &L(uint32_t v) { return S(v & 0xFFFF).S(v >> 16); }
  // Writes one 12-byte directory entry. A single SHORT goes in the first two bytes of the value
  // field, followed by two zero bytes; every other value takes all four bytes.
  LE &Entry(unsigned tag, unsigned type, uint32_t count, uint32_t value) {
    S(tag).S(type).L(count);
    return type == 3 && count == 1 ? S(value).S(0) : L(value);
  }
};

// What a caller hands the writer: the samples and the row pointers into them.
struct Frame {
  Image image;
  std::vector<uint16_t *> rows;
  // One pointer per row into the image's own samples, which is the form the writer takes.
  explicit Frame(Image img) : image(std::move(img)) {
    for (int y = 0; y < image.height; ++y) rows.push_back(&image.samples[static_cast<size_t>(y) * image.width]);
  }
};

Image Random(int width, int height, int bits, unsigned seed) {
  Image img = MakeImage(width, height, bits);
  std::mt19937 rng(seed);
  // 65535 >> (16 - bits) is the depth's largest value, for example 3 for 2 bits.
  for (uint16_t &v : img.samples) v = static_cast<uint16_t>(rng() & (65535u >> (16 - bits)));
  return img;
}

// Four palette entries for a 2-bit image: entry 0 has all three channels at 65535, and entries 1
// to 3 each have a single channel at 65535.
const uint16_t kRed[4] = {65535, 65535, 0, 0}, kGreen[4] = {65535, 0, 65535, 0}, kBlue[4] = {65535, 0, 0, 65535};

// Stores in a child process, which must succeed silently.
void Store(const std::string &path, Frame &f, bool palette, const char *description = nullptr) {
  RunResult r = RunFunction([&] {
    if (palette)
      StoreImageFile_CM(path.c_str(), f.image.width, f.image.height, f.image.bits, kRed, kGreen, kBlue,
                        f.rows.data(), description);
    else
      StoreImageFile(path.c_str(), f.image.width, f.image.height, f.image.bits, f.rows.data(), description);
  });
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.err, "");
}

// The file as our reader sees it, read in a child.
struct ReadBack {
  RunResult run;
  Image image;
  std::string description;
  bool hasDescription = false;
};

// The child writes the three sizes as raw ints, then each row's 16-bit samples, then the
// description with its terminator. The parent takes them apart in that order.
ReadBack ReadOurs(const std::string &path) {
  ReadBack b;
  b.run = RunFunction([&] {
    int size[3];
    ImageRows rows;
    char *text;
    ReadImageFile(path.c_str(), &size[0], &size[1], &size[2], &rows, &text);
    fwrite(size, sizeof size, 1, stdout);
    for (int y = 0; y < size[1]; ++y) fwrite(rows[y], 2, static_cast<size_t>(size[0]), stdout);
    if (text != nullptr) fwrite(text, 1, strlen(text) + 1, stdout);
  });
  const std::string &out = b.run.out;
  // When the read fails, or too little was written, the image stays empty and run tells why.
  if (b.run.status != 0 || out.size() < 3 * sizeof(int)) return b;
  int size[3];
  memcpy(size, out.data(), sizeof size);
  b.image = MakeImage(size[0], size[1], size[2]);
  size_t n = b.image.samples.size() * 2;
  if (out.size() < sizeof size + n) return b;
  memcpy(b.image.samples.data(), out.data() + sizeof size, n);
  // Any bytes after the samples belong to the description. Even an empty one writes its
  // terminator, so hasDescription tells an empty description from none.
  if (out.size() > sizeof size + n) {
    b.hasDescription = true;
    b.description = out.substr(sizeof size + n);
    // Drops the terminator written with the text.
    b.description.pop_back();
  }
  return b;
}

// The first directory of a little-endian file, tag by tag, in file order.
struct Field {
  unsigned tag, type;
  uint32_t count, value;
};

// Reads n bytes at offset, least significant first; at() throws when they lie past the end of the
// file.
uint32_t At(const std::string &file, size_t offset, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(file.at(offset + i));
  return v;
}

std::vector<Field> Directory(const std::string &file) {
  std::vector<Field> fields;
  uint32_t ifd = At(file, 4, 4);
  unsigned n = At(file, ifd, 2);
  for (unsigned i = 0; i < n; ++i) {
    size_t e = ifd + 2 + 12 * i;
    unsigned type = At(file, e + 2, 2);
    uint32_t count = At(file, e + 4, 4);
    // Entries lie 12 bytes apart after the 2-byte count, and a single SHORT's value is only the
    // first 2 bytes of the field.
    fields.push_back({At(file, e, 2), type, count, At(file, e + 8, type == 3 && count == 1 ? 2 : 4)});
  }
  return fields;
}

// Returns the first entry with the tag, or null when the tag is absent.
const Field *Find(const std::vector<Field> &fields, unsigned tag) {
  for (const Field &f : fields)
    if (f.tag == tag) return &f;
  return nullptr;
}

// ---------------------------------------------------------------------------

TEST(StoreImageFile, SmallestBilevelFileByteForByte) {
  if (!LittleEndianHost()) GTEST_SKIP() << "expected bytes are little-endian";
  TempDir dir;
  Frame f(MakeImage(8, 1, 1));
  Store(dir / "a.tif", f, false);
  LE want;
  // Header with the directory at 12, then the 4-byte strip at offset 8 and the count of 10
  // entries.
  want.B({'I', 'I'}).S(42).L(12).B({0x80, 0x00, 0x20, 0x20}).S(10);
  want.Entry(256, 3, 1, 8).Entry(257, 3, 1, 1).Entry(258, 3, 1, 1).Entry(259, 3, 1, 5).Entry(262, 3, 1, 0);
  // Rows per strip is 8192, one byte per row. The entry count plus 10 entries plus the 4-byte next
  // offset, after 12 bytes, gives 12 + 2 + 120 + 4 = 138.
  want.Entry(273, 4, 1, 8).Entry(277, 3, 1, 1).Entry(278, 4, 1, 8192).Entry(279, 4, 1, 4).Entry(284, 3, 1, 1);
  want.L(0);
  ASSERT_EQ(want.data.size(), 138u);
  EXPECT_EQ(testcommon::ReadFile(dir / "a.tif"), want.data);
}

TEST(StoreImageFile, OddStripIsCountedThenPadded) {
  if (!LittleEndianHost()) GTEST_SKIP() << "expected bytes are little-endian";
  TempDir dir;
  Frame f(MakeImage(3, 1, 8));
  Store(dir / "a.tif", f, false);
  std::string file = testcommon::ReadFile(dir / "a.tif");
  // The 5-byte strip is followed by one pad byte, so the directory starts at 8 + 6 = 14 while the
  // count stays 5.
  EXPECT_EQ(file.substr(8, 6), std::string("\x80\x00\x20\x50\x10\x00", 6));
  EXPECT_EQ(At(file, 4, 4), 14u);
  std::vector<Field> dirs = Directory(file);
  EXPECT_EQ(Find(dirs, 279)->value, 5u);
  EXPECT_EQ(Find(dirs, 262)->value, 1u);  // grey: black is zero
}

TEST(StoreImageFile, DirectoryOrderAndPalette) {
  if (!LittleEndianHost()) GTEST_SKIP() << "directory parsed as little-endian";
  TempDir dir;
  Image img = MakeImage(10, 3, 2);
  for (size_t i = 0; i < img.samples.size(); ++i) img.samples[i] = static_cast<uint16_t>(i % 4);
  Frame f(img);
  Store(dir / "p.tif", f, true);
  std::string file = testcommon::ReadFile(dir / "p.tif");
  std::vector<Field> fields = Directory(file);
  std::vector<unsigned> tags;
  for (const Field &x : fields) tags.push_back(x.tag);
  // Tags in ascending order, with the colour map last.
  EXPECT_EQ(tags, (std::vector<unsigned>{256, 257, 258, 259, 262, 273, 277, 278, 279, 284, 320}));
  EXPECT_EQ(Find(fields, 262)->value, 3u);
  // A 10-sample 2-bit row takes 3 bytes, and 8192 / 3 rounded down is 2730.
  EXPECT_EQ(Find(fields, 278)->value, 2730u);
  const Field *map = Find(fields, 320);
  EXPECT_EQ(map->type, 3u);
  // 12 SHOR-values: 4 entries for each of red, green and blue, 24 bytes in all.
  EXPECT_EQ(map->count, 12u);
  EXPECT_EQ(At(file, 4, 4), map->value + 24);  // the colour map comes right before the directory
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(At(file, map->value + 2 * i, 2), kRed[i]);
    EXPECT_EQ(At(file, map->value + 8 + 2 * i, 2), kGreen[i]);
    EXPECT_EQ(At(file, map->value + 16 + 2 * i, 2), kBlue[i]);
  }
  testcommon::TiffRead peer = testcommon::ReadTiff(dir / "p.tif");
  EXPECT_EQ(peer.photometric, 3);
  EXPECT_EQ(peer.red, std::vector<uint16_t>(kRed, kRed + 4));
  EXPECT_EQ(peer.green, std::vector<uint16_t>(kGreen, kGreen + 4));
  EXPECT_EQ(peer.blue, std::vector<uint16_t>(kBlue, kBlue + 4));
  EXPECT_TRUE(peer.image.samples == img.samples);
}

TEST(StoreImageFile, DescriptionInlineOrAtOffset8) {
  if (!LittleEndianHost()) GTEST_SKIP() << "directory parsed as little-endian";
  struct Case {
    const char *text;
    uint32_t stripAt;
  };
  // Texts of up to 3 characters fit in the entry with their terminator. Longer ones start at 8 and
  // push the strip to the next even offset: "abcd" needs 5 bytes, so 8 + 5 rounds up to 14, and
  // "sixteen letters!" needs 17, so 8 + 17 = 25 rounds up to 26.
  const Case cases[] = {{"", 8}, {"abc", 8}, {"abcd", 14}, {"fifteen letters", 24}, {"sixteen letters!", 26}};
  for (const Case &c : cases) {
    TempDir dir;
    Frame f(MakeImage(8, 1, 1));
    Store(dir / "d.tif", f, false, c.text);
    std::string file = testcommon::ReadFile(dir / "d.tif");
    std::vector<Field> fields = Directory(file);
    ASSERT_EQ(fields.size(), 11u) << c.text;
    const Field *d = Find(fields, 270);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(&fields[5], d) << "ImageDescription follows PhotometricInterpretation";
    EXPECT_EQ(d->type, 2u);
    const uint32_t count = static_cast<uint32_t>(strlen(c.text) + 1);
    EXPECT_EQ(d->count, count) << c.text;
    if (count > 4) {
      EXPECT_EQ(d->value, 8u) << c.text;
      EXPECT_EQ(file.substr(8, count), std::string(c.text, count)) << c.text;
    } else {
      // The value field of entry 5: the directory offset, plus the 2-byte count, plus 5 entries,
      // plus 8.
      size_t valueAt = At(file, 4, 4) + 2 + 12 * 5 + 8;
      EXPECT_EQ(file.substr(valueAt, 4), std::string(c.text) + std::string(4 - strlen(c.text), '\0')) << c.text;
    }
    EXPECT_EQ(Find(fields, 273)->value, c.stripAt) << c.text;
    ReadBack ours = ReadOurs(dir / "d.tif");
    ASSERT_EQ(ours.run.status, 0) << ours.run.err;
    EXPECT_TRUE(ours.hasDescription);
    EXPECT_EQ(ours.description, c.text);
    TIFF *tif = TIFFOpen((dir / "d.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    char *peer = nullptr;
    ASSERT_EQ(TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &peer), 1);
    EXPECT_STREQ(peer, c.text);
    TIFFClose(tif);
  }
}

TEST(StoreImageFile, SizeFieldsShortUpTo65535) {
  if (!LittleEndianHost()) GTEST_SKIP() << "directory parsed as little-endian";
  struct Case {
    int width, height;
    unsigned widthType, heightType;
  };
  // A SHORT holds up to 65535, so 65536 needs a LONG in either dimension.
  const Case cases[] = {{65535, 1, 3, 3}, {65536, 1, 4, 3}, {1, 65536, 3, 4}};
  for (const Case &c : cases) {
    TempDir dir;
    Frame f(Random(c.width, c.height, 1, 7));
    Store(dir / "w.tif", f, false);
    std::vector<Field> fields = Directory(testcommon::ReadFile(dir / "w.tif"));
    EXPECT_EQ(Find(fields, 256)->type, c.widthType) << c.width;
    EXPECT_EQ(Find(fields, 256)->value, static_cast<uint32_t>(c.width));
    EXPECT_EQ(Find(fields, 257)->type, c.heightType) << c.height;
    EXPECT_EQ(Find(fields, 257)->value, static_cast<uint32_t>(c.height));
    ReadBack ours = ReadOurs(dir / "w.tif");
    ASSERT_EQ(ours.run.status, 0) << ours.run.err;
    EXPECT_TRUE(ours.image.samples == f.image.samples) << c.width << "x" << c.height;
    EXPECT_TRUE(testcommon::ReadTiff(dir / "w.tif").image.samples == f.image.samples);
  }
}

TEST(StoreImageFile, RowsLongerThanAStripGetAStripEach) {
  if (!LittleEndianHost()) GTEST_SKIP() << "directory parsed as little-endian";
  TempDir dir;
  // 5000 16-bit samples take 10000 bytes, more than 8192, so each row gets its own strip.
  Frame f(Random(5000, 3, 16, 3));
  Store(dir / "long.tif", f, false);
  std::string file = testcommon::ReadFile(dir / "long.tif");
  std::vector<Field> fields = Directory(file);
  EXPECT_EQ(Find(fields, 278)->value, 1u);
  const Field *offsets = Find(fields, 273), *counts = Find(fields, 279);
  ASSERT_EQ(offsets->count, 3u);
  ASSERT_EQ(counts->count, 3u);
  // The 3 offsets (12 bytes) are followed by the 3 counts and then the directory.
  EXPECT_EQ(counts->value, offsets->value + 12);
  EXPECT_EQ(At(file, 4, 4), offsets->value + 24);  // both arrays, then the directory
  uint32_t expect = 8;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(At(file, offsets->value + 4 * i, 4), expect);
    // Each strip starts where the one before ended, rounded up to an even offset; after the last
    // one comes the offsets array.
    expect += (At(file, counts->value + 4 * i, 4) + 1) & ~1u;
  }
  EXPECT_EQ(expect, offsets->value);
  ReadBack ours = ReadOurs(dir / "long.tif");
  ASSERT_EQ(ours.run.status, 0) << ours.run.err;
  EXPECT_TRUE(ours.image.samples == f.image.samples);
  EXPECT_TRUE(testcommon::ReadTiff(dir / "long.tif").image.samples == f.image.samples);
}

// Reads the code stream of a strip with the code widths of TIFF LZW (early
// change) and returns the widths at which Clear codes stand, or an empty list
// when the stream does not end in EndOfInformation.
std::vector<int> ClearWidths(const std::string &strip) {
  std::vector<int> widths;
  size_t bit = 0, k = 0;
  for (;;) {
    // k counts the codes since the last Clear. The width grows one code earlier than the table
    // does, as the early change of TIFF LZW requires.
    int width = k < 254 ? 9 : k < 766 ? 10 : k < 1790 ? 11 : 12;
    if (bit + width > strip.size() * 8) return {};
    unsigned code = 0;
    for (int i = 0; i < width; ++i, ++bit)
      code = code << 1 | (static_cast<unsigned char>(strip[bit / 8]) >> (7 - bit % 8) & 1);
    // 257 is EndOfInformation. It must fall in the strip's last byte, or the stream is rejected.
    if (code == 257) return (bit + 7) / 8 == strip.size() ? widths : std::vector<int>{};
    // 256 is Clear, which sets the width back to 9.
    if (code == 256) {
      widths.push_back(width);
      k = 0;
    } else {
      ++k;
    }
  }
}

TEST(StoreImageFile, RandomStripClearsAt12Bits) {
  if (!LittleEndianHost()) GTEST_SKIP() << "directory parsed as little-endian";
  TempDir dir;
  // 4096 samples at 2 bits take 1024 bytes a row, and 8192 / 1024 gives 8 rows a strip.
  Frame f(Random(4096, 8, 2, 11));  // 1024 bytes a row, 8 rows a strip
  Store(dir / "r.tif", f, true);
  std::string file = testcommon::ReadFile(dir / "r.tif");
  std::vector<Field> fields = Directory(file);
  ASSERT_EQ(Find(fields, 278)->value, 8u);
  std::string strip = file.substr(Find(fields, 273)->value, Find(fields, 279)->value);
  std::vector<int> clears = ClearWidths(strip);
  ASSERT_GE(clears.size(), 2u);
  EXPECT_EQ(clears[0], 9);
  // Random samples fill the code table, so the second Clear comes only once the codes have reached
  // 12 bits.
  EXPECT_EQ(clears[1], 12);
  ReadBack ours = ReadOurs(dir / "r.tif");
  ASSERT_EQ(ours.run.status, 0) << ours.run.err;
  EXPECT_EQ(ours.run.err, "");
  EXPECT_TRUE(ours.image.samples == f.image.samples);
  EXPECT_TRUE(testcommon::ReadTiff(dir / "r.tif").image.samples == f.image.samples);
}

TEST(StoreImageFile, RoundTripsThroughBothReaders) {
  struct Case {
    int width, height, bits;
    bool palette, random;
  };
  // The cases include 65536-wide rows, which need a LONG width, and a 5-bit depth that does not
  // divide a byte.
  const Case cases[] = {
      {8, 1, 1, false, false},   {1, 1, 1, false, true},      {1000, 700, 1, false, true},
      {1000, 700, 1, false, false}, {10, 3, 2, true, true},   {1500, 900, 2, true, true},
      {65536, 2, 2, true, true}, {33, 20, 2, false, true},    {301, 40, 8, false, true},
      {301, 40, 16, false, true}, {77, 9, 5, false, true},
  };
  for (const Case &c : cases) {
    TempDir dir;
    Image img = c.random ? Random(c.width, c.height, c.bits, static_cast<unsigned>(c.width + c.bits))
                         : MakeImage(c.width, c.height, c.bits);
    Frame f(img);
    Store(dir / "t.tif", f, c.palette);
    std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.bits);
    ReadBack ours = ReadOurs(dir / "t.tif");
    ASSERT_EQ(ours.run.status, 0) << what << "\n" << ours.run.err;
    EXPECT_EQ(ours.run.err, "") << what;
    EXPECT_EQ(ours.image.bits, c.bits) << what;
    EXPECT_FALSE(ours.hasDescription);
    EXPECT_TRUE(ours.image.samples == img.samples) << what;
    testcommon::TiffRead peer = testcommon::ReadTiff(dir / "t.tif");
    EXPECT_EQ(peer.compression, 5) << what;
    // Palette images are 3, 1-bit images 0, and other depths 1.
    EXPECT_EQ(peer.photometric, c.palette ? 3 : c.bits == 1 ? 0 : 1) << what;
    EXPECT_TRUE(peer.image.samples == img.samples) << what;
  }
}

TEST(StoreImageFile, ReplacesAnOldFile) {
  TempDir dir;
  Frame big(Random(1000, 100, 8, 5)), small(MakeImage(8, 1, 1));
  Store(dir / "x.tif", big, false);
  Store(dir / "x.tif", small, false);
  // The second file is as small as the smallest bilevel file, so nothing of the larger one is left
  // behind.
  EXPECT_EQ(testcommon::ReadFile(dir / "x.tif").size(), 138u);
}

TEST(StoreImageFile, SamplesTooLargeDoNotSpillIntoNeighbours) {
  TempDir dir;
  Image img = MakeImage(4, 1, 2);
  // At 2 bits, 7 and 0xFFFF keep only their low two bits, 3, and the samples beside them are
  // unchanged.
  img.samples = {7, 0, 0xFFFF, 1};
  Frame f(img);
  Store(dir / "m.tif", f, true);
  ReadBack ours = ReadOurs(dir / "m.tif");
  ASSERT_EQ(ours.run.status, 0) << ours.run.err;
  EXPECT_EQ(ours.image.samples, (std::vector<uint16_t>{3, 0, 3, 1}));
}

// Every failure is reported on standard error and ends the process with
// status 1; a failed write must never pass for a stored file.
TEST(StoreImageFile, FailuresAreReported) {
  TempDir dir;
  struct Case {
    const char *name;
    std::string path;
    int width, height, bits;
    bool palette;
  };
  const Case cases[] = {
      {"full disk, one strip", "/dev/full", 8, 1, 1, false},
      {"full disk, palette", "/dev/full", 10, 3, 2, true},
      {"full disk, many strips", "/dev/full", 3000, 2000, 2, true},
      {"no such directory", dir / "missing/x.tif", 8, 1, 1, false},
      {"width 0", dir / "w0.tif", 0, 1, 1, false},
      {"height 0", dir / "h0.tif", 8, 0, 1, true},
      {"bits 0", dir / "b0.tif", 8, 1, 0, false},
      {"bits 0, palette", dir / "b0p.tif", 8, 1, 0, true},
      {"negative width", dir / "wn.tif", -8, 1, 1, false},
  };
  for (const Case &c : cases) {
    // The frame has at least one row and one sample, so the row pointers are valid even for a zero
    // or negative size.
    Frame f(Random(c.width > 0 ? c.width : 1, c.height > 0 ? c.height : 1, 2, 1));
    RunResult r = RunFunction([&] {
      if (c.palette)
        StoreImageFile_CM(c.path.c_str(), c.width, c.height, c.bits, kRed, kGreen, kBlue, f.rows.data(), nullptr);
      else
        StoreImageFile(c.path.c_str(), c.width, c.height, c.bits, f.rows.data(), nullptr);
    });
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, c.path + " : file not stored.\n") << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    // A failed store must leave no file; /dev/full always exists, so it is not checked.
    if (c.path != "/dev/full") {
      EXPECT_FALSE(testcommon::FileExists(c.path)) << c.name;
    }
  }
}

}  // namespace
