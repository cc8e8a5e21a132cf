// File names: existence, identity, and the default-name rule.
#pragma once

#include <string>

// True when the path names anything the file system knows (a directory too).
bool file_exists(const std::string& path);

// True when both paths name one existing file (links and "./" included).
bool same_file(const std::string& first, const std::string& second);

// The path without its last extension: the last "." at position 1 or later
// ends the result; no such dot gives the empty text.
std::string file_name_without_extension(const std::string& path);
