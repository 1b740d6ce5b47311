// SPDX-License-Identifier: MIT
// The raster-bar backdrop: a wavy orange column under three swinging bars, in window pixels.
#pragma once

#include <array>
#include <vector>

constexpr int kColumnSliceHeight = 6;
constexpr int kColumnSliceWidth = 32;
constexpr int kBarHeight = 40;
constexpr int kBarCount = 3;

// Geometry and shades as functions of the demo time t in seconds.
double columnSliceCentre(double sliceTop, double t);
double barTop(int bar, double t);    // bar 0 red, 1 grey, 2 blue
double columnStripShade(int strip);  // g of strip 0..31
double barLineShade(int line);       // s of line 0..39

// Per column slice, top to bottom: the row where each strip's fill may stop because a later
// slice covers the strip's pixels from there down, or the window's bottom edge.
using StripFillBottoms = std::array<double, kColumnSliceWidth>;
std::vector<StripFillBottoms> columnFillBottoms(double t);

void drawColumnSlice(double top, double centreX);  // each strip's fill down to the bottom edge
void drawColumnSlice(double top, double centreX, const StripFillBottoms &fillBottoms);
void drawHorizontalBar(double top, int colourType);  // 1 red, 2 grey, 3 blue

// Either way gives the same picture: the fill under later slices is never seen.
enum class ColumnFill { ToBottomEdge, VisibleOnly };
#ifdef __EMSCRIPTEN__
// A browser drawing WebGL in software pays for every pixel filled.
constexpr ColumnFill kColumnFill = ColumnFill::VisibleOnly;
#else
constexpr ColumnFill kColumnFill = ColumnFill::ToBottomEdge;
#endif

// The whole backdrop for time t.
void drawBackdropAt(double t, ColumnFill fill = kColumnFill);
