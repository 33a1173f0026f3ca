#pragma once

// The program's name, release and release date as the window and the about box show them,
// and the texts its windows share.
namespace tavrel::program {
inline constexpr const char* Title = "Tavrel and Thumbnail Viewer";
inline constexpr const char* Version = "Version 1.0";
inline constexpr const char* Date = "December 15, 2026";
// Asked before Join or a merge replaces a file.
inline constexpr const char* OverwriteQuestion = "File exists - Overwrite? (Y/N)";
} // namespace tavrel::program
