// What the reader refuses before it allocates an image: files that claim far
// more samples than they hold, strip arrays beyond the end of the file, and
// names that are no regular file.  Each ends with the message a full read
// gives, quickly and without allocating the image's rows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imaging.h"
#include "testcommon.h"

#if defined(__SANITIZE_ADDRESS__)
// The memory-bound reads need a refused allocation to come back as null.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

using testcommon::Image;
using testcommon::RunFunction;
using testcommon::RunResult;
using testcommon::TempDir;
using testcommon::TiffBuilder;

constexpr uint32_t kTallest = 0x7fffffffu;

// An 8-bit image of width x height whose strips are laid out by strips().
std::string Tall(uint32_t width, uint32_t height, uint16_t compression,
                 const std::function<void(TiffBuilder &)> &strips) {
  TiffBuilder b;
  strips(b);
  b.Long(256, width);
  b.Long(257, height);
  b.Short(258, 8);
  if (compression != 1) b.Short(259, compression);
  b.Short(262, 1);
  return b.Finish();
}

// One strip holding data, with byte count count (the data's size when 0).
std::function<void(TiffBuilder &)> OneStrip(const std::string &data, uint32_t count = 0) {
  return [data, count](TiffBuilder &b) {
    uint32_t at = b.Blob(data);
    b.Longs(273, {at});
    b.Longs(279, {count != 0 ? count : static_cast<uint32_t>(data.size())});
  };
}

// One row per strip, both strip arrays of the given type at offset 8, far
// longer than the file.
std::function<void(TiffBuilder &)> ArraysBeyondTheEnd(uint16_t type) {
  return [type](TiffBuilder &b) {
    b.Long(278, 1);
    b.Entry(273, type, kTallest, 8);
    b.Entry(279, type, kTallest, 8);
  };
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

struct TallCase {
  const char *name;
  std::string file;
  const char *message;
};

std::vector<TallCase> TallCases() {
  return {
      {"1 x 30,000,000 with one strip offset for 30,000,000 strips",
       Tall(1, 30000000, 1,
            [](TiffBuilder &b) {
              b.Long(278, 1);
              b.Longs(273, {8});
              b.Longs(279, {1});
            }),
       "bad number of strip offset."},
      {"1 x 30,000,000 without strip offsets", Tall(1, 30000000, 1, [](TiffBuilder &b) { b.Longs(279, {4}); }),
       "missing strip offset."},
      {"2^31 - 1 rows in one uncompressed strip of 4 bytes", Tall(1, kTallest, 1, OneStrip("abcd")),
       "too few codes."},
      {"2^31 - 1 rows whose byte count runs past the end", Tall(1, kTallest, 1, OneStrip("abcd", 1000)),
       "unexpected end of file."},
      {"2^31 - 1 strips whose LONG offsets lie beyond the end", Tall(1, kTallest, 1, ArraysBeyondTheEnd(4)),
       "unexpected end of file."},
      {"2^31 - 1 strips whose SHORT offsets lie beyond the end", Tall(1, kTallest, 1, ArraysBeyondTheEnd(3)),
       "unexpected end of file."},
      {"2^31 - 1 rows in a short PackBits strip", Tall(1, kTallest, 32773, OneStrip(Bytes({0x81, 7, 0x81, 7}))),
       "MPB too few codes."},
      // Clear, 1, 2, 258, 259, then nothing.
      {"2^31 - 1 rows in a short LZW strip",
       Tall(1, kTallest, 5, OneStrip(Bytes({0x80, 0x00, 0x40, 0x50, 0x28, 0x18}))), "LZW too few codes."},
      {"40,000 x 40,000 in one uncompressed strip of 4 bytes", Tall(40000, 40000, 1, OneStrip("abcd")),
       "too few codes."},
      // Clear, 65, then 300, above the next free code.
      {"2^31 - 1 rows in an LZW strip with a bad code",
       Tall(1, kTallest, 5, OneStrip(Bytes({0x80, 0x10, 0x65, 0x80}))), "LZW bad code."},
  };
}

RunResult ReadInChild(const std::string &path) {
  return RunFunction([&] {
    int w, h;
    ImageRows rows;
    ReadImageFile(path.c_str(), &w, &h, nullptr, &rows, nullptr);
  });
}

TEST(ReadImageFileBounds, TinyFilesClaimingHugeImagesEndWithTheirMessage) {
  TempDir dir;
  for (const TallCase &c : TallCases()) {
    std::string path = dir / "tall.tif";
    testcommon::WriteFile(path, c.file);
    RunResult r = ReadInChild(path);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(testcommon::WithoutSanitizerLines(r.err), path + " : " + c.message + "\n") << c.name;
  }
}

TEST(ReadImageFileBounds, TinyTallFilesThroughPixrim) {
  TempDir dir;
  for (const TallCase &c : TallCases()) {
    std::string path = dir / "tall.tif";
    testcommon::WriteFile(path, c.file);
    RunResult r = testcommon::Run("pixrim", {path, "1"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(testcommon::WithoutSanitizerLines(r.err), path + " : " + c.message + "\n") << c.name;
  }
  // The 98-byte file of 1 x 30,000,000 pixels.
  EXPECT_EQ(TallCases()[0].file.size(), 98u);
}

// A stack sizes its frame from every slice's header before it reads a
// slice, so each tiny slice must end the run there, after a slice that reads
// well, with the message reading it gives: at once, and within an address
// space far smaller than the image it claims.  The programs built with
// AddressSanitizer cannot start under such a limit and run without it.
TEST(ReadImageFileBounds, TinySlicesInAStackEndEveryStackProgram) {
  TempDir dir;
  const std::string good = testcommon::ReadFile(std::string(EXAMPLES_DIR) + "/stack/slice00.tif");
  testcommon::WriteFile(dir / "good.tif", good);
  const std::string out = dir / "out";
  struct Program {
    const char *name;
    std::vector<std::string> tail;  // arguments after the range list
  };
  const Program programs[] = {
      {"voxhull_f", {}},    {"voxhull_f", {dir.path()}}, {"voxbox_f", {}},           {"voxmesh_f", {out}},
      {"voxply_f", {out}},  {"voxlabel_f", {}},          {"voxbox", {}},             {"voxmesh", {out}},
      {"voxlabel", {}},
  };
  testcommon::RunSetting small;
  if (!testcommon::kSanitizedPrograms) small.memoryLimit = 256L << 20;
  for (const TallCase &c : TallCases()) {
    const std::string path = dir / "tall.tif";
    testcommon::WriteFile(path, c.file);
    for (const Program &p : programs) {
      SCOPED_TRACE(std::string(p.name) + ": " + c.name);
      std::vector<std::string> args = {dir.path(), "-good.tif tall.tif", "1-255"};
      args.insert(args.end(), p.tail.begin(), p.tail.end());
      RunResult r = testcommon::Run(p.name, args, small);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, path + " : " + c.message + "\n");
      EXPECT_FALSE(testcommon::FileExists(out));
    }
  }
  EXPECT_EQ(testcommon::ReadFile(dir / "good.tif"), good);
}

// A refused image gets the messages its strips give when read: the warnings
// of the strips before the short one, then the short one's fatal message.
TEST(ReadImageFileBounds, RefusedImagesKeepTheWarningsOfEarlierStrips) {
  TempDir dir;
  std::string path = dir / "w.tif";
  testcommon::WriteFile(path, Tall(2, 3, 1, [](TiffBuilder &b) {
                          uint32_t at = b.Blob("abcdefgh");
                          b.Long(278, 1);
                          b.Longs(273, {at, at + 3, at + 6});
                          b.Longs(279, {3, 2, 1});
                        }));
  RunResult r = ReadInChild(path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, path + " : too many codes (warning).\n" + path + " : too few codes.\n");
}

// Constant images compress as far as each method goes; they must still read.
TEST(ReadImageFileBounds, HighlyCompressedStripsStillRead) {
  TempDir dir;
  for (int compression : {5, 32773})
    for (int width : {1, 4096}) {
      testcommon::TiffOptions o;
      o.compression = compression;
      o.rowsPerStrip = 1 << 30;
      Image img = testcommon::MakeImage(width, 500000 / width, 8, 77);
      std::string path = dir / "flat.tif";
      testcommon::WriteTiff(path, img, o);
      SCOPED_TRACE("compression " + std::to_string(compression) + " width " + std::to_string(width));
      RunResult r = RunFunction([&] {
        int w, h;
        ImageRows rows;
        ReadImageFile(path.c_str(), &w, &h, nullptr, &rows, nullptr);
        unsigned long sum = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) sum += rows[y][x];
        printf("%d %d %lu\n", w, h, sum);
      });
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, std::to_string(img.width) + " " + std::to_string(img.height) + " " +
                           std::to_string(77ul * img.samples.size()) + "\n");
    }
}

// A FIFO, a directory or a device can hold no image; none of them blocks
// the read.  The alarm turns a read that would block into a failed test.
TEST(ReadImageFileBounds, OnlyRegularFilesAreOpened) {
  TempDir dir;
  std::string fifo = dir / "fifo.tif";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string sub = dir / "sub.tif";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  for (const std::string &path : {fifo, sub, std::string("/dev/null"), std::string("/dev/zero")})
    for (bool samples : {false, true}) {
      RunResult r = RunFunction([&] {
        alarm(20);
        int w, h;
        ImageRows rows;
        ReadImageFile(path.c_str(), &w, &h, nullptr, samples ? &rows : nullptr, nullptr);
      });
      EXPECT_EQ(r.status, 1) << path;
      EXPECT_EQ(r.err, path + " : file not found.\n") << path;
    }
}

TEST(ReadImageFileBounds, AFifoInAListedStackIsRefused) {
  TempDir dir;
  std::string stack = dir / "stack";
  ASSERT_EQ(mkdir(stack.c_str(), 0700), 0);
  testcommon::WriteTiff(stack + "/a.tif", testcommon::MakeImage(3, 2, 8, 1));
  ASSERT_EQ(mkfifo((stack + "/b.tif").c_str(), 0600), 0);
  for (const char *naming : {"-", "-b.tif"}) {
    RunResult r = RunFunction([&] {
      alarm(20);
      int nx, ny, n;
      CheckSliceImages(stack.c_str(), naming, &nx, &ny, &n, nullptr);
    });
    EXPECT_EQ(r.status, 1) << naming;
    EXPECT_EQ(r.err, stack + "/b.tif : file not found.\n") << naming;
  }
}

}  // namespace
