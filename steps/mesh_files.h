// Binary mesh files: the output stream, little-endian numbers, facet
// normals, and the STL writer shared by the mesh programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The output named by a mesh program's last argument: standard output when
// it begins with '-', else the file, created or replaced once it is complete
// (OpenOutputFile).  A file that cannot be opened ends the process with
// "file not stored.".
FILE *OpenOutput(const char *name);

// Flushes the output and, for a file, puts it in place.  Any write that
// failed on the way, or a failing flush, close or rename, ends the process
// with "file not stored.", and no file of the output's name is changed.
void CloseOutput(FILE *stream);

// The n bytes at address, in memory order (PutN) or reversed (PutR).
void PutN(FILE *stream, const void *address, size_t n);
void PutR(FILE *stream, const void *address, size_t n);

// Numbers as the files hold them, little-endian whatever the host.
void Put4(FILE *stream, const void *address);
void PutFloat(FILE *stream, int64_t value);

// n = (B - A) x (C - A) of the points a, b, c of the coordinate arrays; it
// points out of a hull whose face a, b, c is counter-clockwise from outside.
void FacetNormal(const int *X, const int *Y, const int *Z, int a, int b, int c, int64_t n[3]);

// The 80 zero bytes and the facet count.
void PutSTLHead(FILE *stream, uint32_t facets);

// One facet: the normal, the corners a, b, c, and the attribute word that
// colours the facet by the axes its normal has components along.
void PutSTLFacet(FILE *stream, const int *X, const int *Y, const int *Z, int a, int b, int c);
