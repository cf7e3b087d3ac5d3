// Mesa's software rasteriser (llvmpipe), used where there is no GPU driver.
// By default it starts a worker thread per core and hands each frame round
// them in bins; for an overlay whose frames are a few small figures on a
// large empty surface the handoffs cost more CPU than the parallel work saves
// (measured on two cores: about a sixth of the web process while fighting).
// One worker keeps that saving and still lets the page go on while a frame
// is drawn, so a drag loses less smoothness than with none. Mesa alone reads the
// variable, so a GPU driver is untouched, and a value the user set is kept.
#include <cstdlib>

#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

void LinuxPlatform::Impl::tune_software_gl() { setenv("LP_NUM_THREADS", "1", /*overwrite=*/0); }

}  // namespace brindlow::linux_shell
