#include "settings/ExampleFile.h"

#include <filesystem>

std::string ExampleSettingsPath(const std::string& programPath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // VR_BIN_TO_EXAMPLE is the example's path relative to the bin folder.
    const fs::path found =
        (fs::path(programPath).parent_path() / VR_BIN_TO_EXAMPLE).lexically_normal();
    if (!programPath.empty() && found.is_absolute() && fs::is_regular_file(found, ec))
        return found.string();
    return VR_EXAMPLE_PATH;
}

std::string ExampleSettingsPath() {
    std::error_code ec;
    // The program itself, links resolved: where its install put it.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ExampleSettingsPath(ec ? std::string() : self.string());
}
