#pragma once

// The readable scenario source (docs/scenario-source.md): what `tavri-tool compile` reads and
// `tavri-tool decompile` writes. Decompiling any loadable file and compiling the result gives
// the same file, byte for byte.

#include <stdexcept>
#include <string>
#include <string_view>

#include "ScenarioFile.h"
#include "ToolError.h"

namespace tavri::tool {

// what() is "FILE:LINE: message", the form editors and build logs can jump to.
class ESourceError : public std::runtime_error {
  public:
    ESourceError(const std::string& file, int line, const std::string& message);
    std::string file;
    int line;
};

struct TCompileChecks {
    // Refuses a header Version other than the one the player plays. Off, any version compiles,
    // so that every file decompile reads can be compiled back.
    bool PlayableVersionOnly = false;
    // Told "FILE:LINE: warning: ..." for each header value outside its field's range; such a
    // value is still stored as given.
    TNotice Warning;
};

TScenarioFile CompileSource(std::string_view utf8Source, const std::string& fileName,
                            const TCompileChecks& checks = {});
std::string DecompileToSource(const TScenarioFile& file);

}  // namespace tavri::tool
