#pragma once
// One station copy per user session on this computer. The running copy
// holds the station lock and listens for a short local message; a second
// copy finds the lock taken, sends that message so that the running copy
// comes to the front, and ends after showing a warning.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "messages.h"

namespace quizora::platform {

// The lock's name; also the bring-forward message.
inline constexpr std::string_view kStationLockName =
    "QuizoraClient{F63C9B1E-D7BC-483D-88EB-29D8E96E4B38}";

// The warning a second copy shows before it ends.
std::string secondStationWarning();

class SingleStation {
public:
    // Called on a listener thread when a later copy asks this one to come
    // forward; a window posts the work to its own thread.
    using BringForward = std::function<void()>;

    SingleStation(std::string runtimeDir, Messages& messages);
    // Stops listening and frees the lock.
    ~SingleStation();
    SingleStation(const SingleStation&) = delete;
    SingleStation& operator=(const SingleStation&) = delete;

    // True: go on as the station copy (also after a shown error, when the
    // check itself could not be made). False: another copy runs; it has been
    // asked to come forward and `warning` holds the text to show before
    // ending.
    bool check(BringForward onBringForward, std::string* warning);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quizora::platform
