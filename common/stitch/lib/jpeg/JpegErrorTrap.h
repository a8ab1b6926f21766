#pragma once
// libjpeg ends the process on a fatal error unless its error manager jumps away.
// The trap jumps back with setjmp/longjmp (no C++ exception may cross libjpeg's C
// frames); the C++ caller then cleans up and throws CEngineError.

#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

struct JpegErrorTrap {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    const char* fileName;
    void (*libraryEmit)(j_common_ptr, int);
    char message[JMSG_LENGTH_MAX];
};

// Makes libjpeg's standard error manager jump to the trap on fatal errors and name
// the file in its warnings; returns the manager to put in the codec's `err`.
jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap, const char* fileName);

// Runs `step`, a call or a few calls into libjpeg, and returns false when libjpeg met
// a fatal error in it. Keep the step free of C++ objects: the jump skips its frame.
template <class Step>
bool RunJpegStep(JpegErrorTrap& trap, Step&& step)
{
    if (setjmp(trap.jump))
        return false;
    step();
    return true;
}

// Writes "<file>: <libjpeg's message>" to standard error and throws it as CEngineError.
[[noreturn]] void ThrowJpegError(const JpegErrorTrap& trap);

// The same for a refusal of our own.
[[noreturn]] void ThrowJpegFileError(const char* fileName, const std::string& reason);

