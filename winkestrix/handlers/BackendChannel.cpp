#include "BackendChannel.h"

namespace winkestrix {

SharedChannel g_backend;

}  // namespace winkestrix
