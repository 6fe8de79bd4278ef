#pragma once

#include <QString>

namespace zep {

// The text of the help topic on identifiers, passwords and rights.
QString haslaTopicText();

} // namespace zep
