#pragma once
// How the image manager loads one picture.

namespace quelto {

struct WebImageOptions {
    // Try an address again even though an earlier download of it failed; without this, an
    // address that failed once is not downloaded again in this run.
    bool retryFailed = false;
    // Wait behind every download of ordinary priority.
    bool lowPriority = false;
};

}  // namespace quelto
