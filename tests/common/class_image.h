// Reading back the class images that pixhull and voxhull_f write.
#pragma once

#include <string>
#include <vector>

#include "testcommon.h"

namespace testcommon {

// The samples our own reader makes of a file, with its bit depth.
Image ReadOurs(const std::string &path);

// An image as lines of digits, one character a sample, for expectations
// that can be read at a glance.
std::vector<std::string> Drawing(const Image &img);

// Reads a class image with both readers, ours and libtiff, and checks that
// they agree on a width x height LZW image of the expected kind: a 2-bit
// palette image with the classes' colour map, or a 1-bit white-is-zero image
// without one.  Returns the classes.
Image CheckedClassImage(const std::string &path, int width, int height, bool palette);

}  // namespace testcommon
