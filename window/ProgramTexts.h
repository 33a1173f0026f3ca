#pragma once

// The program's name, release and release date as the window and the about box show them.
namespace tavrel::program {
inline constexpr const char* Title = "Tavrel and Thumbnail Viewer";
inline constexpr const char* Version = "Version 1.0";
inline constexpr const char* Date = "December 15, 2026";
} // namespace tavrel::program
