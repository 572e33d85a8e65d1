// The compressed strip decoders of the TIFF reader: files written by libtiff
// must decode to the samples libtiff was given, and hand-made strips must
// draw exactly the fatal errors and warnings their damage calls for.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging.h"
#include "testcommon.h"

namespace {

using testcommon::TiffBuilder;

using testcommon::Image;
using testcommon::MakeImage;
using testcommon::RunFunction;
using testcommon::TempDir;
using testcommon::TiffOptions;

// ---------------------------------------------------------------------------
// Reading in a child process, so that a fatal error can be observed.

struct Decoded {
  int status = -1;
  std::string err;
  Image image;
};

Decoded Decode(const std::string &path) {
  testcommon::RunResult run = RunFunction([&] {
    int size[3];
    ImageRows rows;
    ReadImageFile(path.c_str(), &size[0], &size[1], &size[2], &rows, nullptr);
    fwrite(size, sizeof size, 1, stdout);
    for (int y = 0; y < size[1]; ++y) fwrite(rows[y], 2, static_cast<size_t>(size[0]), stdout);
  });
  Decoded d;
  d.status = run.status;
  d.err = run.err;
  if (run.status == 0 && run.out.size() >= 3 * sizeof(int)) {
    int size[3];
    memcpy(size, run.out.data(), sizeof size);
    d.image = MakeImage(size[0], size[1], size[2]);
    size_t n = d.image.samples.size() * 2;
    if (run.out.size() == sizeof size + n) memcpy(d.image.samples.data(), run.out.data() + sizeof size, n);
  }
  return d;
}

// The reader's message lines for a file: fatal messages as they are,
// warnings marked with a trailing "(warning)." by the caller.
std::string Messages(const std::string &path, const std::vector<std::string> &lines) {
  std::string all;
  for (const std::string &line : lines) all += path + " : " + line + "\n";
  return all;
}

// ---------------------------------------------------------------------------
// Test images: runs of random length and value, so that both PackBits repeat
// runs and long LZW strings occur, mixed with noise.

Image Patchy(int width, int height, int bits, unsigned seed) {
  Image img = MakeImage(width, height, bits);
  std::mt19937 rng(seed);
  const unsigned mask = 65535u >> (16 - bits);
  size_t i = 0;
  while (i < img.samples.size()) {
    size_t run = rng() % 40 + 1;
    bool noise = rng() % 3 == 0;
    uint16_t v = static_cast<uint16_t>(rng() & mask);
    for (size_t k = 0; k < run && i < img.samples.size(); ++k, ++i)
      img.samples[i] = noise ? static_cast<uint16_t>(rng() & mask) : v;
  }
  return img;
}

// ---------------------------------------------------------------------------
// Hand-made TIFF files: the directory right after the header, then the strip
// arrays, then the strips, so that the last strip ends the file.

struct Fixture {
  int width = 1, height = 1, bits = 8;
  int compression = 1, predictor = 1, fillOrder = 1;
  int rowsPerStrip = 0;  // 0: the whole image is one strip
  bool bigEndian = false;
  std::vector<std::string> strips;
  std::vector<uint32_t> counts;  // byte counts when they are to differ from the strips
};

std::string BuildTiff(const Fixture &f) {
  const uint32_t n = static_cast<uint32_t>(f.strips.size());
  std::vector<uint32_t> counts = f.counts;
  if (counts.empty())
    for (const std::string &s : f.strips) counts.push_back(static_cast<uint32_t>(s.size()));
  const int entries = f.predictor != 1 ? 11 : 10;
  TiffBuilder b(f.bigEndian, entries);
  // The strip arrays (when they do not fit their entries) come first, then
  // the strips without padding.
  uint32_t offset = b.Size() + (n > 1 ? 8 * n : 0);
  std::vector<uint32_t> offsets;
  for (const std::string &s : f.strips) {
    offsets.push_back(offset);
    offset += static_cast<uint32_t>(s.size());
  }
  b.Longs(273, offsets);
  b.Longs(279, counts);
  b.Long(256, static_cast<uint32_t>(f.width));
  b.Long(257, static_cast<uint32_t>(f.height));
  b.Short(258, static_cast<uint16_t>(f.bits));
  b.Short(259, static_cast<uint16_t>(f.compression));
  b.Short(262, 1);
  b.Short(266, static_cast<uint16_t>(f.fillOrder));
  b.Short(277, 1);
  b.Long(278, static_cast<uint32_t>(f.rowsPerStrip > 0 ? f.rowsPerStrip : f.height));
  if (f.predictor != 1) b.Short(317, static_cast<uint16_t>(f.predictor));
  for (const std::string &s : f.strips) b.Blob(s, false);
  return b.Finish();
}

std::string Raw(std::initializer_list<int> bytes) {
  std::string s;
  for (int v : bytes) s += static_cast<char>(v);
  return s;
}

std::string Reversed(const std::string &s) {
  std::string r = s;
  for (char &c : r) {
    unsigned v = static_cast<unsigned char>(c), w = 0;
    for (int b = 0; b < 8; ++b)
      if (v & 1u << b) w |= 0x80u >> b;
    c = static_cast<char>(w);
  }
  return r;
}

// LZW codes packed most significant bit first.  A code without a width gets
// the width at which the TIFF variant with early change reads it: the k-th
// data code since the last Clear or the strip start is 9 bits wide for k up
// to 253, 10 bits up to 765, 11 bits up to 1789 and 12 bits after.
struct Code {
  unsigned value;
  int width = 0;
};

int CodeWidth(size_t k) { return k < 254 ? 9 : k < 766 ? 10 : k < 1790 ? 11 : 12; }

std::string PackLZW(const std::vector<Code> &codes) {
  std::string out;
  uint64_t acc = 0;
  int have = 0;
  size_t k = 0;
  for (const Code &c : codes) {
    int width = c.width > 0 ? c.width : CodeWidth(k);
    acc = acc << width | c.value;
    have += width;
    while (have >= 8) {
      have -= 8;
      out += static_cast<char>(acc >> have & 255);
    }
    if (c.value == 256)
      k = 0;
    else if (c.value != 257)
      ++k;
  }
  if (have > 0) out += static_cast<char>(acc << (8 - have) & 255);
  return out;
}

std::vector<Code> Literals(size_t n) {
  std::vector<Code> codes;
  for (size_t i = 0; i < n; ++i) codes.push_back({static_cast<unsigned>(i * 7 % 256)});
  return codes;
}

std::vector<uint16_t> LiteralSamples(size_t n) {
  std::vector<uint16_t> v;
  for (size_t i = 0; i < n; ++i) v.push_back(static_cast<uint16_t>(i * 7 % 256));
  return v;
}

std::vector<Code> Concat(std::vector<Code> a, const std::vector<Code> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---------------------------------------------------------------------------
// libtiff fixtures.

struct PeerCase {
  int bits, compression;
  bool bigEndian;
  int predictor, fillOrder, width, height, rowsPerStrip;
};

std::string Describe(const PeerCase &c) {
  char text[160];
  snprintf(text, sizeof text, "bits %d compression %d %s predictor %d fill order %d size %dx%d rows/strip %d",
           c.bits, c.compression, c.bigEndian ? "MM" : "II", c.predictor, c.fillOrder, c.width, c.height,
           c.rowsPerStrip);
  return text;
}

void ExpectSame(const Image &want, const Decoded &got, const std::string &what) {
  ASSERT_EQ(got.status, 0) << what << "\n" << got.err;
  EXPECT_EQ(got.err, "") << what;
  EXPECT_EQ(got.image.width, want.width) << what;
  EXPECT_EQ(got.image.height, want.height) << what;
  EXPECT_EQ(got.image.bits, want.bits) << what;
  EXPECT_TRUE(got.image.samples == want.samples) << what;
}

void CheckPeer(const PeerCase &c) {
  TempDir dir;
  std::string path = dir / "peer.tif";
  Image img = Patchy(c.width, c.height, c.bits, static_cast<unsigned>(c.bits * 131 + c.compression + c.width));
  TiffOptions o;
  o.compression = c.compression;
  o.predictor = c.predictor;
  o.fillOrder = c.fillOrder;
  o.bigEndian = c.bigEndian;
  o.rowsPerStrip = c.rowsPerStrip;
  testcommon::WriteTiff(path, img, o);
  ExpectSame(img, Decode(path), Describe(c));
}

TEST(PeerFiles, EveryDepthBothByteOrdersManyStrips) {
  for (int compression : {1, 5, 32773})
    for (bool big : {false, true})
      for (int bits = 1; bits <= 16; ++bits) CheckPeer({bits, compression, big, 1, 1, 37, 23, 5});
}

TEST(PeerFiles, PredictorFillOrderAndLongRows) {
  const PeerCase cases[] = {
      {8, 5, false, 2, 1, 300, 40, 7},     {8, 5, true, 2, 2, 300, 40, 7},
      {16, 5, true, 2, 1, 300, 40, 7},     {16, 5, false, 2, 2, 300, 40, 0},
      {1, 5, false, 1, 2, 77, 30, 4},      {4, 32773, true, 1, 2, 77, 30, 4},
      {12, 5, true, 1, 2, 77, 30, 4},      {16, 32773, false, 1, 2, 77, 30, 4},
      {16, 5, false, 1, 1, 5000, 6, 1},    {16, 5, true, 2, 1, 5000, 6, 2},
      {16, 32773, true, 1, 1, 5000, 6, 1}, {1, 5, false, 1, 1, 70001, 3, 1},
      {1, 32773, true, 1, 2, 70001, 3, 0}, {8, 5, false, 1, 1, 300, 300, 0},
  };
  for (const PeerCase &c : cases) CheckPeer(c);
}

// libtiff differences only 8- and 16-bit samples, and only in LZW strips, so
// the other cases get their differences computed here, compressed by libtiff
// without a predictor, and the raw strips put into a file that asks for it.
TEST(PeerFiles, PredictorHandMade) {
  for (int compression : {5, 32773})
    for (int bits : {1, 2, 4, 7, 8, 12, 16}) {
      TempDir dir;
      Image img = Patchy(45, 12, bits, static_cast<unsigned>(bits));
      Image diff = img;
      const unsigned mask = 65535u >> (16 - bits);
      for (int y = 0; y < img.height; ++y)
        for (int x = 1; x < img.width; ++x)
          diff.at(x, y) = static_cast<uint16_t>((img.at(x, y) - img.at(x - 1, y)) & mask);
      TiffOptions o;
      o.compression = compression;
      o.rowsPerStrip = 5;
      o.bigEndian = bits % 2 == 0;
      testcommon::WriteTiff(dir / "diff.tif", diff, o);

      Fixture f;
      f.width = img.width;
      f.height = img.height;
      f.bits = bits;
      f.compression = compression;
      f.predictor = 2;
      f.rowsPerStrip = 5;
      f.bigEndian = o.bigEndian;
      TIFF *tif = TIFFOpen((dir / "diff.tif").c_str(), "r");
      ASSERT_NE(tif, nullptr);
      for (tstrile_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        std::string strip(static_cast<size_t>(TIFFRawStripSize(tif, s)), '\0');
        ASSERT_EQ(TIFFReadRawStrip(tif, s, &strip[0], static_cast<tmsize_t>(strip.size())),
                  static_cast<tmsize_t>(strip.size()));
        f.strips.push_back(strip);
      }
      TIFFClose(tif);
      testcommon::WriteFile(dir / "pred.tif", BuildTiff(f));
      ExpectSame(img, Decode(dir / "pred.tif"), "predictor at " + std::to_string(bits) + " bits");
    }
}

// ---------------------------------------------------------------------------
// Hand-made strips.  Each case is an 8-bit image of one strip per row group;
// the expected lines are the reader's messages without the path prefix.

struct StripCase {
  const char *name;
  int compression, width, height, rowsPerStrip;
  std::vector<std::string> strips;
  std::vector<uint16_t> samples;  // empty when the read is fatal
  std::vector<std::string> lines;
  int fillOrder = 1;
};

void CheckStrips(const StripCase &c) {
  TempDir dir;
  std::string path = dir / "strip.tif";
  Fixture f;
  f.width = c.width;
  f.height = c.height;
  f.compression = c.compression;
  f.rowsPerStrip = c.rowsPerStrip;
  f.fillOrder = c.fillOrder;
  f.strips = c.strips;
  testcommon::WriteFile(path, BuildTiff(f));
  Decoded d = Decode(path);
  EXPECT_EQ(d.err, Messages(path, c.lines)) << c.name;
  if (c.samples.empty()) {
    EXPECT_EQ(d.status, 1) << c.name;
  } else {
    ASSERT_EQ(d.status, 0) << c.name;
    EXPECT_TRUE(d.image.samples == c.samples) << c.name;
  }
}

TEST(PackBitsStrips, RunsHeadersFatalsAndWarnings) {
  const StripCase cases[] = {
      {"repeat run", 32773, 3, 1, 0, {Raw({0xFE, 0xAA})}, {0xAA, 0xAA, 0xAA}, {}},
      {"literal run", 32773, 3, 1, 0, {Raw({0x02, 1, 2, 3})}, {1, 2, 3}, {}},
      {"header 128 skipped", 32773, 3, 1, 0, {Raw({0x80, 0x00, 7, 0x80, 0x80, 0xFF, 9})}, {7, 9, 9}, {}},
      {"run split across rows", 32773, 2, 3, 0, {Raw({0xFB, 4})}, {4, 4, 4, 4, 4, 4}, {}},
      {"longest runs", 32773, 128, 2, 0, {Raw({0x81, 5}) + Raw({0x7F}) + std::string(128, '\1')},
       [] {
         std::vector<uint16_t> v(128, 5);
         v.insert(v.end(), 128, 1);
         return v;
       }(),
       {}},
      {"repeat longer than rows", 32773, 2, 1, 0, {Raw({0xFD, 5})}, {5, 5}, {"MPB too many data (warning)."}},
      {"literal longer than rows, bytes left too", 32773, 2, 1, 0, {Raw({0x03, 1, 2, 3, 4, 0})}, {1, 2},
       {"MPB too many data (warning)."}},
      {"unread byte", 32773, 2, 1, 0, {Raw({0x01, 1, 2, 0x00})}, {1, 2}, {"MPB too many code (warning)."}},
      {"trailing header 128", 32773, 2, 1, 0, {Raw({0x01, 1, 2, 0x80})}, {1, 2}, {"MPB too many code (warning)."}},
      {"literal cut short", 32773, 3, 1, 0, {Raw({0x02, 1})}, {}, {"MPB too few codes."}},
      {"repeat byte missing", 32773, 3, 1, 0, {Raw({0xFE})}, {}, {"MPB too few codes."}},
      {"header missing", 32773, 2, 1, 0, {Raw({0x00, 1})}, {}, {"MPB too few codes."}},
      {"only headers of 128", 32773, 1, 1, 0, {Raw({0x80, 0x80})}, {}, {"MPB too few codes."}},
      {"one warning per strip, runs reset", 32773, 2, 3, 1,
       {Raw({0xFD, 5}), Raw({0x01, 7, 8}), Raw({0x01, 1, 2, 3})},
       {5, 5, 7, 8, 1, 2},
       {"MPB too many data (warning).", "MPB too many code (warning)."}},
      {"fill order 2", 32773, 5, 1, 0, {Reversed(Raw({0xFE, 0xAA, 0x01, 0x0F, 0xF0}))}, {0xAA, 0xAA, 0xAA, 0x0F, 0xF0},
       {}, 2},
  };
  for (const StripCase &c : cases) CheckStrips(c);
}

TEST(LzwStrips, StringsFatalsAndWarnings) {
  const std::string clear65x3 = PackLZW({{256}, {65}, {258}, {257}});
  std::vector<uint16_t> upTo254 = LiteralSamples(254);
  const StripCase cases[] = {
      {"code being defined", 5, 3, 1, 0, {clear65x3}, {65, 65, 65}, {}},
      {"no leading clear", 5, 3, 1, 0, {PackLZW({{65}, {258}, {257}})}, {65, 65, 65}, {}},
      {"known codes", 5, 9, 1, 0, {PackLZW({{256}, {1}, {2}, {258}, {259}, {260}, {257}})},
       {1, 2, 1, 2, 2, 1, 1, 2, 2}, {}},
      {"clear in mid strip", 5, 5, 1, 0, {PackLZW({{256}, {1}, {2}, {256}, {3}, {258}, {257}})}, {1, 2, 3, 3, 3}, {}},
      {"string split across rows", 5, 2, 3, 0, {PackLZW({{256}, {9}, {258}, {259}, {257}})}, {9, 9, 9, 9, 9, 9}, {}},
      {"the strip's bytes from the layout", 5, 3, 1, 0, {Raw({0x80, 0x10, 0x60, 0x50, 0x10})}, {65, 65, 65}, {}},
      {"data run out", 5, 3, 1, 0, {PackLZW({{256}, {65}})}, {}, {"LZW too few codes."}},
      {"end of information too early", 5, 2, 1, 0, {PackLZW({{256}, {65}, {257}})}, {},
       {"LZW unexpected end of code."}},
      {"end of information after clear", 5, 2, 1, 0, {PackLZW({{256}, {65}, {256}, {257}})}, {},
       {"LZW unexpected end of code."}},
      {"code above the next free code", 5, 4, 1, 0, {PackLZW({{256}, {65}, {66}, {260}, {257}})}, {},
       {"LZW bad code."}},
      {"first code after clear not a byte", 5, 2, 1, 0, {PackLZW({{256}, {258}, {257}})}, {},
       {"LZW bad code after clear code."}},
      {"first code of strip not a byte", 5, 2, 1, 0, {PackLZW({{259}, {257}})}, {},
       {"LZW bad code after clear code."}},
      {"first code after mid-strip clear", 5, 4, 1, 0, {PackLZW({{256}, {65}, {66}, {256}, {258}, {257}})}, {},
       {"LZW bad code after clear code."}},
      {"table full", 5, 3840, 1, 0, {PackLZW(Concat(Concat({{256}}, Literals(3840)), {{257}}))}, {},
       {"LZW missing clear code."}},
      {"table full, then clear at 12 bits", 5, 3842, 1, 0,
       {PackLZW(Concat(Concat(Concat({{256}}, Literals(3839)), {{256}, {200}, {258}}), {{257}}))},
       [] {
         std::vector<uint16_t> v = LiteralSamples(3839);
         v.insert(v.end(), {200, 200, 200});
         return v;
       }(),
       {}},
      // A writer clears the table the last string filled, then ends the strip.
      {"clear before end of information", 5, 2, 1, 0, {PackLZW({{256}, {1}, {2}, {256}, {257}})}, {1, 2}, {}},
      {"table filled by the last string, clear, end", 5, 3839, 1, 0,
       {PackLZW(Concat(Concat({{256}}, Literals(3839)), {{256}, {257}}))}, LiteralSamples(3839), {}},
      {"clear, then a byte after end of information", 5, 2, 1, 0,
       {PackLZW({{256}, {1}, {2}, {256}, {257}}) + Raw({0})}, {1, 2}, {"LZW too many code (warning)."}},
      {"clear, then no end of information", 5, 2, 1, 0, {PackLZW({{256}, {1}, {2}, {256}, {3}})}, {1, 2},
       {"LZW missing end of code (warning)."}},
      {"rows leave part of a string", 5, 2, 1, 0, {clear65x3}, {65, 65}, {"LZW too many data (warning)."}},
      {"byte after end of information", 5, 3, 1, 0, {clear65x3 + Raw({0})}, {65, 65, 65},
       {"LZW too many code (warning)."}},
      {"no end of information", 5, 2, 1, 0, {PackLZW({{256}, {65}, {66}})}, {65, 66},
       {"LZW missing end of code (warning)."}},
      {"another code instead of end", 5, 2, 1, 0, {PackLZW({{256}, {65}, {66}, {67}})}, {65, 66},
       {"LZW missing end of code (warning)."}},
      {"codes beyond the rows", 5, 2, 1, 0, {PackLZW({{256}, {65}, {66}, {67}, {257}})}, {65, 66},
       {"LZW too many code (warning)."}},
      {"end of information at 10 bits", 5, 254, 1, 0, {PackLZW(Concat(Literals(254), {{257}}))}, upTo254, {}},
      {"end of information one bit narrower", 5, 254, 1, 0, {PackLZW(Concat(Literals(254), {{257, 9}}))}, upTo254,
       {}},
      {"table reset per strip", 5, 4, 2, 1,
       {PackLZW({{256}, {1}, {2}, {258}, {257}}), PackLZW({{3}, {4}, {258}, {257}})},
       {1, 2, 1, 2, 3, 4, 3, 4},
       {}},
      {"one warning per strip", 5, 2, 2, 1,
       {clear65x3 + Raw({0, 0}), PackLZW({{256}, {7}, {8}})},
       {65, 65, 7, 8},
       {"LZW too many data (warning).", "LZW missing end of code (warning)."}},
      {"fill order 2", 5, 9, 1, 0, {Reversed(PackLZW({{256}, {1}, {2}, {258}, {259}, {260}, {257}}))},
       {1, 2, 1, 2, 2, 1, 1, 2, 2}, {}, 2},
  };
  for (const StripCase &c : cases) CheckStrips(c);
}

// More than a megabyte of decoded bytes in one strip, growing runs of zeros,
// and then codes that were defined at the start of the strip.
TEST(LzwStrips, LongStripReachesBackToItsStart) {
  std::vector<Code> codes = {{256}, {1}, {2}, {0}};
  std::vector<uint16_t> want = {1, 2, 0};
  for (unsigned i = 0; i < 1500; ++i) {
    codes.push_back({260 + i});  // each the code being defined: one zero longer
    want.insert(want.end(), i + 2, 0);
  }
  codes.insert(codes.end(), {{258}, {261}});
  want.insert(want.end(), {1, 2, 0, 0, 0});
  for (int width : {static_cast<int>(want.size()) + 5, 1000}) {
    std::vector<Code> all = codes;
    std::vector<uint16_t> samples = want;
    while (samples.size() % width != 0) {
      all.push_back({7});
      samples.push_back(7);
    }
    all.push_back({257});
    CheckStrips({"long strip", 5, width, static_cast<int>(samples.size() / width), 0, {PackLZW(all)}, samples, {}});
  }
}

// A byte count that runs past the end of the file is a read past the end,
// not a short strip.
TEST(CompressedStrips, CountBeyondTheFile) {
  for (int compression : {1, 5, 32773}) {
    TempDir dir;
    std::string path = dir / "short.tif";
    Fixture f;
    f.width = 4;
    f.compression = compression;
    f.strips = {compression == 5 ? PackLZW({{256}, {1}}) : compression == 1 ? Raw({1, 2}) : Raw({0x03, 1})};
    f.counts = {1000};
    testcommon::WriteFile(path, BuildTiff(f));
    Decoded d = Decode(path);
    EXPECT_EQ(d.status, 1) << compression;
    EXPECT_EQ(d.err, Messages(path, {"unexpected end of file."})) << compression;
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The LZW decoder copies known strings in 16-byte chunks and takes its codes
// from a bit buffer refilled 8 bytes at a time.

constexpr int kCopyChunk = 16;

// Rows of a pattern of period bytes repeated: libtiff's encoder then emits
// strings of every length up to beyond the period.
Image Repeated(int width, int height, int period, unsigned seed) {
  Image img = MakeImage(width, height, 8);
  std::mt19937 rng(seed);
  std::vector<uint16_t> pattern(static_cast<size_t>(period));
  for (uint16_t &v : pattern) v = static_cast<uint16_t>(rng() & 255);
  for (size_t i = 0; i < img.samples.size(); ++i) img.samples[i] = pattern[i % pattern.size()];
  return img;
}

TEST(PeerFiles, RepeatedPatternsAroundTheCopyChunk) {
  const int periods[] = {kCopyChunk - 1, kCopyChunk, kCopyChunk + 1, 2 * kCopyChunk - 1, 2 * kCopyChunk + 1};
  for (int period : periods)
    for (int fill : {1, 2})
      for (int rowsPerStrip : {3, 0}) {
        TempDir dir;
        std::string path = dir / "pattern.tif";
        Image img = Repeated(997, 40, period, static_cast<unsigned>(period));
        TiffOptions o;
        o.compression = 5;
        o.fillOrder = fill;
        o.rowsPerStrip = rowsPerStrip;
        testcommon::WriteTiff(path, img, o);
        ExpectSame(img, Decode(path),
                   "period " + std::to_string(period) + " fill order " + std::to_string(fill) + " rows/strip " +
                       std::to_string(rowsPerStrip));
      }
}

// Strips far longer than the reader's 64 KiB input buffer, so that the bit
// buffer's refills meet the buffer's ends at every phase.
TEST(PeerFiles, StripsLongerThanTheInputBuffer) {
  const PeerCase cases[] = {
      {8, 5, false, 1, 1, 400, 400, 0},
      {8, 5, true, 1, 2, 401, 399, 0},
      {16, 5, false, 2, 1, 333, 301, 150},
  };
  for (const PeerCase &c : cases) CheckPeer(c);
}

// A known code whose string is length bytes long, with a last byte unlike
// the others, and the bytes it decodes to: after any Clear-ended prefix of
// literals, a byte a, codes being defined that grow a run of a to
// length - 1, a byte b (defining that run and b), the code of the run and b,
// and some last bytes.
struct LengthCase {
  std::vector<Code> codes;
  std::vector<uint16_t> samples;
};

LengthCase StringOfLength(int length, int prefix) {
  const unsigned a = 7, b = 200, last = 33;
  LengthCase c;
  for (int i = 0; i < prefix; ++i) {
    c.codes.push_back({static_cast<unsigned>(100 + i)});
    c.samples.push_back(static_cast<uint16_t>(100 + i));
  }
  c.codes.push_back({256});
  c.codes.push_back({a});
  c.samples.push_back(a);
  unsigned next = 258;
  for (int run = 2; run < length; ++run) {
    c.codes.push_back({next++});
    c.samples.insert(c.samples.end(), static_cast<size_t>(run), a);
  }
  c.codes.push_back({b});
  c.samples.push_back(b);
  c.codes.push_back({next});  // a^(length-1) b, defined by b
  c.samples.insert(c.samples.end(), static_cast<size_t>(length - 1), a);
  c.samples.push_back(b);
  // Enough last bytes that the known code is read well before the strip's
  // last 8 bytes.
  for (unsigned i = 0; i < 8; ++i) {
    c.codes.push_back({last + i});
    c.samples.push_back(static_cast<uint16_t>(last + i));
  }
  c.codes.push_back({257});
  return c;
}

TEST(LzwStrips, StringLengthsAroundTheCopyChunkAtEveryBitPhase) {
  const int lengths[] = {2,
                         kCopyChunk - 1,
                         kCopyChunk,
                         kCopyChunk + 1,
                         2 * kCopyChunk - 1,
                         2 * kCopyChunk,
                         2 * kCopyChunk + 1,
                         300};
  for (int length : lengths)
    for (int prefix = 0; prefix < 17; ++prefix)
      for (int fill : {1, 2}) {
        LengthCase c = StringOfLength(length, prefix);
        std::string strip = PackLZW(c.codes);
        std::string name = "string of " + std::to_string(length) + " after " + std::to_string(prefix) +
                           " literals, fill order " + std::to_string(fill);
        StripCase s = {name.c_str(), 5, static_cast<int>(c.samples.size()), 1, 0,
                       {fill == 2 ? Reversed(strip) : strip}, c.samples, {}, fill};
        CheckStrips(s);
      }
}

// After a mid-strip Clear, codes the previous table defined are undefined
// again, also where they come with many codes still to follow: the code
// being defined is the previous string and its first byte, and one above it
// is fatal.
TEST(LzwStrips, CodesOfTheTableBeforeAClear) {
  std::vector<Code> before = {{256}};
  std::vector<uint16_t> samples;
  for (unsigned v = 1; v <= 10; ++v) {
    before.push_back({v});
    samples.push_back(static_cast<uint16_t>(v));
  }
  before.insert(before.end(), {{256}, {5}, {6}});
  samples.insert(samples.end(), {5, 6});
  std::vector<Code> after;
  for (unsigned v = 40; v < 50; ++v) after.push_back({v});
  after.push_back({257});
  std::vector<uint16_t> defined = samples;
  defined.insert(defined.end(), {6, 6});
  for (unsigned v = 40; v < 50; ++v) defined.push_back(static_cast<uint16_t>(v));
  const int width = static_cast<int>(defined.size());
  for (int fill : {1, 2}) {
    const std::string beingDefined = PackLZW(Concat(Concat(before, {{259}}), after));
    const std::string above = PackLZW(Concat(Concat(before, {{261}}), after));
    const StripCase cases[] = {
        {"code being defined", 5, width, 1, 0, {fill == 2 ? Reversed(beingDefined) : beingDefined}, defined, {}, fill},
        {"code above it", 5, width, 1, 0, {fill == 2 ? Reversed(above) : above}, {}, {"LZW bad code."}, fill},
    };
    for (const StripCase &c : cases) CheckStrips(c);
  }
}

}  // namespace
