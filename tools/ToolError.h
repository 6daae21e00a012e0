#pragma once

// What the tool tells its user.

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/SafeOutput.h"

namespace tavri::tool {

// A failure the tool reports as it is: what() is the whole message. One type with the safe
// writer's, so that a refused write is reported like any other failure.
using EToolError = platform::EOutputError;

// Every output of the tool goes through the safe writer.
using platform::CheckPlacement;
using platform::FileIdOf;
using platform::RefuseOutputOverInputs;
using platform::SameEntry;
using platform::TDirectory;
using platform::TFileId;
using platform::TInputFile;
using platform::TOutputMode;
using platform::TPlacement;
using platform::WriteFileAt;
using platform::WriteOutputFile;

// A line for the user that does not stop the work (a warning, a note on what was left out).
using TNotice = std::function<void(const std::string&)>;

}  // namespace tavri::tool
