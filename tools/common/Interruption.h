#pragma once

namespace Tavi::Tools
{

// Ctrl-C and SIGTERM only raise a flag, so a long run can stop between blocks and remove its
// temporary files instead of leaving them behind.
void catchInterruptions();
bool wasInterrupted() noexcept;

} // namespace Tavi::Tools
