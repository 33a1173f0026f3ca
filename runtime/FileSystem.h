#pragma once

#include <string>

namespace tavrel {

// A path the system can be given whole: not empty, and without a NUL byte, which would
// cut it short so that it named another file. Any other path is an invalid file name.
bool IsUsablePath(const std::string& path);

// True for an existing file of any kind but a folder (symbolic links followed).
bool FileExists(const std::string& path);

// True for an existing folder (symbolic links followed).
bool DirectoryExists(const std::string& path);

// Creates one folder level; its parent must exist. Throws EInOutError.
void CreateDir(const std::string& path);

// The process's working directory as the system reports it. Throws EInOutError.
std::string GetCurrentDir();

// The working directory, or "/" when it cannot be had (it was removed, say).
std::string CurrentDirOrRoot();

// Makes `path` the working directory. Throws EInOutError.
void SetCurrentDir(const std::string& path);

// `folder` + "/" + `name`: the separator goes in even after a folder that ends in one,
// so the root gives "//name" (harmless, and what users have always seen).
std::string JoinPath(const std::string& folder, const std::string& name);

// The name after the last "/" (the whole path when there is none).
std::string BareName(const std::string& path);

// The path up to and with its last "/", or "" for a bare name: what a name in the same
// folder is put after.
std::string FolderPart(const std::string& path);

// The folder the path names an entry of, to open or make: "." for a bare name, "/" for an
// entry of the root, otherwise the path before its last "/".
std::string FolderOf(const std::string& path);

} // namespace tavrel
