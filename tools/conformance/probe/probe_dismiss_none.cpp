// This project's headless window system answers a message box at once:
// nothing to arrange.
#include "msgprobe.h"

namespace conformance {

void ArrangeMessageBoxDismissal() {}

}  // namespace conformance
