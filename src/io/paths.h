// File names: existence, identity, and the default-name rule.
#pragma once

#include <string>

// True when the path names anything the file system knows (a directory too).
bool file_exists(const std::string& path);

// The descriptor a name stands for by its spelling (/dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N), or -1. Such a name leads to
// whatever the descriptor is open on, a regular file included: it is read or
// written there as a stream, never named after or replaced.
int descriptor_named(const std::string& path);

// True when the path is "-" (standard input), a descriptor's name, or names
// a pipe, a device or a socket: a stream, with no name to give the files
// made from it.
bool is_stream(const std::string& path);

// True when the path is "-" or names the file standard output writes into.
bool is_standard_output(const std::string& path);

// True when the path is "-" or names the stream standard input reads (a
// regular file behind it can be opened again by its name).
bool is_standard_input(const std::string& path);

// True when both paths name one existing file (links and "./" included).
bool same_file(const std::string& first, const std::string& second);

// The absolute form of a path that may not exist yet: its folder resolved
// (links followed), then its name.
std::string absolute_path(const std::string& path);

// The path without the last extension of its file name (the last "." after
// the name's first character); a name without one stays whole.
std::string file_name_without_extension(const std::string& path);
