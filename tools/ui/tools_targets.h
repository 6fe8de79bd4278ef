#pragma once

namespace zep {

// Sets the shared library's hooks that open windows of the tools: the command window and the
// printer settings window.
void installToolsTargets();

} // namespace zep
