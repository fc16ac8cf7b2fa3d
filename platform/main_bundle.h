// The application bundle a program runs from, and the one place that knows the bundle's layouts. A
// build keeps a "<name>.app" folder (Solvane.app) holding both programs in Contents/MacOS and the info
// dictionary in Contents/Info.json; an install keeps both programs and Info.json flat in its private
// folder <prefix>/lib/solvane (/usr/lib/solvane from the package), the tool linked into <prefix>/bin.
// The build takes the same names from CMakeLists.txt. The settings window reads the version from the
// bundle and the AI tab registers the tool inside it; the mailbox client starts the app beside the
// tool, and the running-applications list knows the app by its path.
#ifndef SOLVANE_PLATFORM_MAIN_BUNDLE_H_
#define SOLVANE_PLATFORM_MAIN_BUNDLE_H_

#include <filesystem>
#include <optional>
#include <string_view>

namespace solvane::platform {

// The bundle folder of the program at `executable` (a resolved path): the "*.app" folder three levels
// above it, the programs folder being two deep, or the installed private folder ".../lib/solvane" that
// holds it; none elsewhere.
std::optional<std::filesystem::path> bundleOfExecutable(const std::filesystem::path& executable);

// The running program's bundle. A program outside a bundle is its own: the folder of its
// executable, which holds no info dictionary (and the working folder when even that is unknown).
std::filesystem::path mainBundleURL();

// Where a bundle keeps its programs: <bundle>/Contents/MacOS for a "*.app" folder, else the folder
// itself.
std::filesystem::path programFolder(const std::filesystem::path& bundle);
// The app program of a bundle: Solvane in its programs folder.
std::filesystem::path appProgram(const std::filesystem::path& bundle);
// Where a bundle keeps its info dictionary: <bundle>/Contents/Info.json for a "*.app" folder, else
// Info.json in the folder itself.
std::filesystem::path infoDictionaryFile(const std::filesystem::path& bundle);

// Whether `executable` is the app program of a Solvane.app bundle or of an installed private folder,
// wherever either lies.
bool isBundledApp(std::string_view executable);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_MAIN_BUNDLE_H_
