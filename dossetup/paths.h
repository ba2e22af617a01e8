// Paths of the installer: every path is built here with its length checked against the
// 144-character buffers DOS programs keep them in (143 characters and the NUL).
#pragma once

#include "base/types.h"

#include <cstddef>
#include <initializer_list>

constexpr size_t kPathSize = 144;

// Joins the parts one after the other into out (size bytes); 1, or 0 (out emptied) when
// the result would not fit.
s32 path_join(char* out, size_t size, std::initializer_list<const char*> parts);
// As path_join, with a backslash put between the first part and the rest unless the first
// is empty or already ends in one.
s32 path_in_folder(char* out, size_t size, const char* folder, std::initializer_list<const char*> rest);
// The folder that holds a DOS path's last part, with its trailing backslash ("D:\VORLAK\"
// for "D:\VORLAK\DOSSETUP"); 0 when the path has no folder above it or it does not fit.
s32 path_parent_folder(const char* path, char* out, size_t size);
