#pragma once
// The app's home folder and the folders the platform gives an app inside it.

#include <filesystem>
#include <optional>

namespace quelto {

class AppHome {
public:
    // Creates the folders that are missing. A relative root is taken from the current folder.
    explicit AppHome(std::filesystem::path root);

    // The home to use, as a whole path: the command-line choice, else $QUELTO_HOME, else
    // ~/.local/share/quelto.
    static std::filesystem::path chooseRoot(const std::optional<std::filesystem::path>& commandLine);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path documents() const { return root_ / "Documents"; }
    std::filesystem::path library() const { return root_ / "Library"; }
    std::filesystem::path preferences() const { return library() / "Preferences"; }
    std::filesystem::path logs() const { return library() / "Logs"; }
    std::filesystem::path caches() const { return library() / "Caches"; }
    std::filesystem::path tmp() const { return root_ / "tmp"; }

    // Whether `path` names something inside the home (symbolic links and ".." resolved), so a
    // path that came from data may be read or written.
    bool contains(const std::filesystem::path& path) const;

private:
    std::filesystem::path root_;
};

}  // namespace quelto
