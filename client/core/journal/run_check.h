#pragma once
// Whether the run a journal belongs to is still on at its server, so that
// the station may offer to continue it. A run whose registration the
// teacher has stopped is still on: its stations are still at work.

#include <string>

#include "log_sink.h"
#include "pacer.h"
#include "startup/station_settings.h"

namespace quizora::cln {

// The server a journal names for these settings ("dir:" folder or "tcp:"
// address and port).
std::string journalServerOf(const StationSettings& settings);

// Directory mode: the run's announcement or its test package is in the
// folder with the same session code. TCP mode: the server's running-test
// list holds the session with the same code.
bool runStillOn(const StationSettings& settings, int session, const std::string& code, Pacer& pacer,
                LogSink* log = nullptr);

}  // namespace quizora::cln
