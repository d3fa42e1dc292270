#pragma once
// The answer the system keeps for a privacy question (photo album, camera, microphone).

namespace quelto {

enum class AVAuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };

}  // namespace quelto
