#pragma once
// The three runtime-library functions the engine calls by their Windows names.
// Elsewhere the Windows runtime supplies them; here they are our own.

#include <cstddef>
#include <cstdio>

#ifndef _WIN32
// Opens like fopen; 0 on success, 13 on any failure (the handle is then null).
int fopen_s(FILE** file, const char* name, const char* mode);

// vsnprintf into a buffer of `size` bytes; returns the length the whole text would have.
int sprintf_s(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// mkdir with mode 0777, then gives every user read and write access to the folder
// it has just made (never to one that was there, nor through a link); returns
// mkdir's result.
int _mkdir(const char* path);
#endif
