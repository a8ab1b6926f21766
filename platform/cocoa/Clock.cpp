/*
 * One process-wide system clock, built on first use.
 */
#include "Clock.h"

namespace cocoa {

SystemClock& SystemClock::Shared()
{
    static SystemClock clock;
    return clock;
}

}  // namespace cocoa
