#pragma once

// What the analysis program states of itself: its product number with the maker and its
// version, which the build sets. The version stands in one small unit of its own
// (productversion.cpp), so that a program of another version is only a link away.

inline constexpr int ProductNumber = 41;
extern const char* const ProductVersion;
