// The application bundle a program runs from, and the one place that knows the bundle's layout: the
// "<name>.app" folder (Solvane.app when built) holds both programs in Contents/MacOS and the info
// dictionary Contents/Info.json; the build takes the same names from CMakeLists.txt. The settings
// window reads the version from the bundle and the AI tab registers the tool inside it; the mailbox
// client starts the app beside the tool, and the running-applications list knows the app by its path.
#ifndef SOLVANE_PLATFORM_MAIN_BUNDLE_H_
#define SOLVANE_PLATFORM_MAIN_BUNDLE_H_

#include <filesystem>
#include <optional>
#include <string_view>

namespace solvane::platform {

// The bundle folder of the program at `executable` (a resolved path): the folder three levels above
// it, the programs folder being two deep; none when that folder is not named "*.app".
std::optional<std::filesystem::path> bundleOfExecutable(const std::filesystem::path& executable);

// The running program's bundle. A program outside a bundle is its own: the folder of its
// executable, which holds no info dictionary (and the working folder when even that is unknown).
std::filesystem::path mainBundleURL();

// Where a bundle keeps its programs: <bundle>/Contents/MacOS.
std::filesystem::path programFolder(const std::filesystem::path& bundle);
// The app program of a bundle: <bundle>/Contents/MacOS/Solvane.
std::filesystem::path appProgram(const std::filesystem::path& bundle);
// Where a bundle keeps its info dictionary: <bundle>/Contents/Info.json.
std::filesystem::path infoDictionaryFile(const std::filesystem::path& bundle);

// Whether `executable` is the app program of a Solvane.app bundle, wherever the bundle lies.
bool isBundledApp(std::string_view executable);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_MAIN_BUNDLE_H_
