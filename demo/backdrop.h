// SPDX-License-Identifier: MIT
// The raster-bar backdrop: a wavy orange column under three swinging bars, in window pixels.
#pragma once

constexpr int kColumnSliceHeight = 6;
constexpr int kColumnSliceWidth = 32;
constexpr int kBarHeight = 40;
constexpr int kBarCount = 3;

// Geometry and shades as functions of the demo time t in seconds.
double columnSliceCentre(double sliceTop, double t);
double barTop(int bar, double t);    // bar 0 red, 1 grey, 2 blue
double columnStripShade(int strip);  // g of strip 0..31
double barLineShade(int line);       // s of line 0..39

void drawColumnSlice(double top, double centreX);
void drawHorizontalBar(double top, int colourType);  // 1 red, 2 grey, 3 blue

// The whole backdrop for time t.
void drawBackdropAt(double t);
