#include "JpegErrorTrap.h"

#include "EngineError.h"
#include "EngineLog.h"

#include <jerror.h>

namespace {

void JumpToTrap(j_common_ptr cinfo)
{
    auto* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, trap->message);
    std::longjmp(trap->jump, 1);
}

// Warnings after which libjpeg would go on with made-up pixels (grey blocks for a
// cut-off file, smears after a bad code): the picture is not the scan any more.
bool DamagesPixels(int code)
{
    switch (code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:
        return false;
    }
}

// Damage stops the decode at once, as a fatal error does. Other warnings are shown
// once, as libjpeg does, but with the file they concern.
void EmitWithFileName(j_common_ptr cinfo, int level)
{
    jpeg_error_mgr* err = cinfo->err;
    auto* trap = reinterpret_cast<JpegErrorTrap*>(err);
    if (level >= 0) {
        trap->libraryEmit(cinfo, level);
        return;
    }
    if (DamagesPixels(err->msg_code)) {
        {
            // Gone before the jump, which would skip its destructor.
            char text[JMSG_LENGTH_MAX];
            (*err->format_message)(cinfo, text);
            const std::string cause = std::string("the picture data is damaged or cut short (") + text + ")";
            std::snprintf(trap->message, sizeof trap->message, "%s", cause.c_str());
        }
        std::longjmp(trap->jump, 1);
    }
    if (err->num_warnings == 0) {
        char text[JMSG_LENGTH_MAX];
        (*err->format_message)(cinfo, text);
        EngineLogf("%s: %s\n", trap->fileName, text);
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
    EngineLogf("%s\n", text.c_str());
    throw CEngineError(text);
}

