// The image library: fatal errors, range lists, corner chains, the TIFF
// reader and writer, and slice lists of a stack.
#pragma once

#include <cstdint>
#include <cstdio>

// An image as `height` pointers to rows of `width` raw 16-bit samples, row 0
// first in the file.  ReadImageFile allocates each row and the pointer array
// with malloc; the owner frees each row, then the array.
using ImageRows = uint16_t **;

// Writes message and a newline to standard error and ends the process with
// status 1.
[[noreturn]] void Error(const char *message);

// Fills table[0..max] with 1 for every value the list names and 0 elsewhere.
// A malformed list ends the process with "bad range list.".
void RangeList(const char *list, unsigned max, unsigned char *table);

// Adds the row corner (x, y) and its lower corner (x, y + 1) to the convex
// chain whose last vertex has index last, dropping vertices that are no longer
// strictly convex, and returns the new last index.
int Append(int last, int *X, int *Y, int x, int y);

// Reads the first image of a TIFF file.  Every out-pointer may be null; only
// what is asked for is read and checked.  Every failure ends the process with
// "path : message".  Returns the status of closing the file.
int ReadImageFile(const char *path, int *width, int *height, int *bitsPerSample,
                  ImageRows *rows, char **description);

// Builds the list of slice paths from a directory and a naming argument
// (a name file, an inline list "-a b c", or a listing "-", "--r", "--n",
// "--rn", "--nr").  Each path is the directory, '/', and the slice name.
// Every non-null out-pointer receives the largest width, the largest height,
// the number of slices and the largest BitsPerSample.
char **CheckSliceImages(const char *directory, const char *nameSpec, int *nx, int *ny,
                        int *count, int *bitsPerSample);

// Reads one slice into the top-left of a frame of ny rows of nx samples and
// sets the rest of the frame to 0.
void ReadSliceImage(const char *path, int nx, int ny, ImageRows rows);

// Writes rows as a single-image LZW TIFF in the host byte order: a palette
// image with the colour map red, green, blue (2^bitsPerSample entries each).
void StoreImageFile_CM(const char *path, int width, int height, int bitsPerSample,
                       const uint16_t *red, const uint16_t *green, const uint16_t *blue,
                       ImageRows rows, const char *description);

// The same as a bilevel or grey image without a colour map.
void StoreImageFile(const char *path, int width, int height, int bitsPerSample,
                    ImageRows rows, const char *description);

// Flushes standard output and checks it for any write that failed during the
// run.  A failure ends the process with "standard output not written.".
// Returns 0, the exit status of a run that gets this far.
int FinishOutput();

// Opens a result file that takes the place of path only once it is complete:
// the bytes go to a temporary file beside it, which CommitOutputFile renames
// into place.  A run that ends before that (any exit, fatal or not) removes
// the temporary, so an earlier file of that name stays as it was.  A path
// that names a device or pipe is written in place.  Returns null when no file
// can be opened.  One such file is open at a time.
FILE *OpenOutputFile(const char *path);

// Flushes and closes the stream of OpenOutputFile and puts the file in place.
// Returns false, with the temporary removed, when any write, the close or the
// rename failed.
bool CommitOutputFile(FILE *stream);
