#pragma once
// Where voice files live: recordings in Documents/Audio_Record, downloads in
// Documents/Audio_Download, each folder made when first needed. Paths named by outside text
// (a clip's address, a stored localURL) are only ever used when they resolve inside these
// folders. Any thread; no state.

#include <filesystem>
#include <optional>
#include <string>

namespace quelto {

class AudioFilePaths {
public:
    static constexpr const char* kRecordFolder = "Audio_Record";
    static constexpr const char* kDownloadFolder = "Audio_Download";

    // The folder, made when missing; none when it cannot be.
    static std::optional<std::filesystem::path> recordFolder();
    static std::optional<std::filesystem::path> downloadFolder();
    // A new "<UUID>.wav" in the record folder.
    static std::optional<std::filesystem::path> newRecordPath();

    // The file a clip at `url` downloads to: the last segment of the URL's path,
    // percent-decoded, or a digest of the URL plus ".amr" when that segment is empty, ".", ".."
    // or holds "/", "\" or NUL. Always inside the download folder.
    static std::optional<std::filesystem::path> downloadPath(const std::string& url);
    static std::string downloadFileName(const std::string& url);

    // The WAV beside an AMR: ".amr" replaced by ".wav", or ".wav" added when the name has no
    // ".amr" (so the WAV never overwrites its source).
    static std::filesystem::path wavPathFor(const std::filesystem::path& amr);

    // The path when it lies inside one of the two folders (after resolving "." and ".."
    // and links), else none.
    static std::optional<std::filesystem::path> insideMediaFolders(const std::string& path);

    // The stored recording's file in the current record folder: `storedPath` must hold
    // "Audio_Record" followed by "/" and one safe file name.
    static std::optional<std::string> rebaseRecordPath(const std::string& storedPath);

private:
    static std::optional<std::filesystem::path> folder(const char* name);
    static bool isSafeFileName(const std::string& name);
};

}  // namespace quelto
