#include "ProcessMessageDelegate.h"

namespace winkestrix {

// The page's commands get their dispatcher here; until it is built the main window
// handler has no delegate, and every command is refused.
void AddCommandDelegate(MessageDelegateSet&) {}

}  // namespace winkestrix
