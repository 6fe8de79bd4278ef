#pragma once

#include "shared/lib/record_fields.h"

// The field readers and writers of the shared library, under the names the personnel code
// has always used.

namespace zep::personnel {

using zep::dateOf;
using zep::dateTimeOf;
using zep::dateTimeText;
using zep::fromStoreDate;
using zep::fromStoreDateTime;
using zep::numberOf;
using zep::textOf;
using zep::toStoreDate;
using zep::toStoreDateTime;
using zep::trimmedOf;
using zep::rightTrimmedOf;
using zep::lockTableBriefly;
using zep::written;

} // namespace zep::personnel
