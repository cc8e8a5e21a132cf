// File names: existence, identity, and the default-name rule.
#pragma once

#include <string>

// True when the path names anything the file system knows (a directory too).
bool file_exists(const std::string& path);

// True when both paths name one existing file (links and "./" included).
bool same_file(const std::string& first, const std::string& second);

// The absolute form of a path that may not exist yet: its folder resolved
// (links followed), then its name.
std::string absolute_path(const std::string& path);

// The path without the last extension of its file name (the last "." after
// the name's first character); a name without one stays whole.
std::string file_name_without_extension(const std::string& path);
