#include "services/AVAudioSession.h"

#include "foundation/AppContext.h"

namespace quelto {

AVAudioSession& AVAudioSession::sharedInstance() { return AppContext::current().shared<AVAudioSession>(); }

}  // namespace quelto
