/*
 * The single channel holder that every thread shares; it is null until a channel is set.
 */
#include "BackendChannel.h"

namespace winkestrix {

win32::Guarded<std::shared_ptr<WinProcessPipe>> g_backend;

}  // namespace winkestrix
