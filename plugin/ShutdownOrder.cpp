/*
 * Makes one call through the given pointer with the header's constants.
 */
#include "ShutdownOrder.h"

namespace resumora {

void EndBeforeTheHostAtShutdown(SetShutdownParameters set) { set(kShutdownLevel, kShutdownFlags); }

}  // namespace resumora
