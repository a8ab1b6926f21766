#include "JpegErrorTrap.h"

#include "EngineError.h"

namespace {

void JumpToTrap(j_common_ptr cinfo)
{
    auto* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, trap->message);
    std::longjmp(trap->jump, 1);
}

// Only the first warning is shown, as libjpeg does, but with the file it concerns:
// a truncated scan still decodes (grey at the end) and the user should know which.
void EmitWithFileName(j_common_ptr cinfo, int level)
{
    jpeg_error_mgr* err = cinfo->err;
    auto* trap = reinterpret_cast<JpegErrorTrap*>(err);
    if (level >= 0) {
        trap->libraryEmit(cinfo, level);
        return;
    }
    if (err->num_warnings == 0) {
        char text[JMSG_LENGTH_MAX];
        (*err->format_message)(cinfo, text);
        std::fprintf(stderr, "%s: %s\n", trap->fileName, text);
    }
    err->num_warnings++;
}

}  // namespace

jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap, const char* fileName)
{
    jpeg_std_error(&trap.pub);
    trap.pub.error_exit = JumpToTrap;
    trap.libraryEmit = trap.pub.emit_message;
    trap.pub.emit_message = EmitWithFileName;
    trap.fileName = fileName;
    trap.message[0] = '\0';
    return &trap.pub;
}

void ThrowJpegError(const JpegErrorTrap& trap)
{
    ThrowJpegFileError(trap.fileName, trap.message);
}

void ThrowJpegFileError(const char* fileName, const std::string& reason)
{
    const std::string text = std::string(fileName) + ": " + reason;
    std::fprintf(stderr, "%s\n", text.c_str());
    throw CEngineError(text);
}

void ThrowCannotCreate(const char* fileName)
{
    std::fprintf(stderr, "can't open %s\n", fileName);
    throw CEngineError(std::string("can't open ") + fileName);
}
