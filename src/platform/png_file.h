#pragma once

#include "platform/row_order.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumivera {

// Pictures read from and written to PNG files. Pixels are one byte per component with rows one
// after another, no padding.
struct PngPicture {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;       // 8 alpha, 24 RGB or 32 RGBA
    std::vector<uint8_t> pixels;  // top row first, as the file stores them
};

// Larger sides are refused: no picture of a demo needs them and they would cost gigabytes.
inline constexpr int kMaxPictureSide = 16384;

// Reads a PNG file. Grey pictures without transparency become 8-bit alpha (masks, glows, text),
// other pictures without transparency RGB, everything with transparency RGBA; 16-bit
// components are cut to 8. Only a regular file of at most kMaxPictureFileBytes is read. On
// failure answers false and says why in `error`.
bool read_png_file(const std::string& path, PngPicture& picture, std::string& error);

// Writes pixels of 8 (grey), 16 (grey and alpha), 24 (RGB) or 32 (RGBA) bits per pixel as a PNG,
// through write_atomically. `rows` tells which row `pixels` holds first; the file always starts
// with the top row.
bool write_png_file(const std::string& path, int width, int height, int bits_per_pixel, std::span<const uint8_t> pixels,
                    RowOrder rows, std::string& error);

// The same PNG bytes in memory, for callers that compress on one thread and write on another.
// `out` keeps its capacity between calls, so a reused buffer is not reallocated.
bool encode_png(int width, int height, int bits_per_pixel, std::span<const uint8_t> pixels, RowOrder rows,
                std::vector<uint8_t>& out, std::string& error);

// Reverses the order of the rows in place (a picture's bottom row first for textures).
void flip_rows(std::span<uint8_t> pixels, int width, int height, int bytes_per_pixel);

}  // namespace lumivera
