// The application bundle a program runs from: the "<name>.app" folder three levels above its
// resolved executable (<bundle>/Contents/MacOS/<program>), holding both programs and the info
// dictionary Contents/Info.json. The settings window reads the version from it and the AI tab
// registers the tool inside it; the mailbox client starts the app beside the tool.
#ifndef SOLVANE_PLATFORM_MAIN_BUNDLE_H_
#define SOLVANE_PLATFORM_MAIN_BUNDLE_H_

#include <filesystem>
#include <optional>

namespace solvane::platform {

// The bundle folder of the program at `executable` (a resolved path); none when the folder three
// levels above it is not named "*.app".
std::optional<std::filesystem::path> bundleOfExecutable(const std::filesystem::path& executable);

// The running program's bundle. A program outside a bundle is its own: the folder of its
// executable, which holds no info dictionary (and the working folder when even that is unknown).
std::filesystem::path mainBundleURL();

// Where a bundle keeps its info dictionary.
std::filesystem::path infoDictionaryFile(const std::filesystem::path& bundle);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_MAIN_BUNDLE_H_
