#pragma once
// What a station adds to its test beyond the two records: the extra time
// the teacher grants, taken from "extra." N on the clock, and the station
// info record (window leaving, extra time received, continuing), written
// after the records. Both stay quiet: a server that knows neither simply
// never grants time and never sees the record.

#include <optional>
#include <string>

#include "station_info.h"

namespace quizora::cln {

class StationExchange;
class TestRun;

// The teacher's grants as the exchange last saw them, applied to the run
// (only a total above the one applied lengthens the test). Files of other
// runs grant nothing.
void applyExtraTime(TestRun& run, StationExchange& exchange);

StationInfo stationInfoOf(const TestRun& run);

class StationInfoWriter {
public:
    explicit StationInfoWriter(StationExchange& exchange) : m_exchange(exchange) {}

    // After both records were written: the run's info, when it has
    // something to say and differs from what was last written. A server
    // that refuses the record (an older one, in TCP mode) is not asked
    // again for this run; any other failure is tried again next time.
    void afterRecords(const TestRun& run);

    bool refused() const { return m_refused; }
    // Successful writes.
    int writes() const { return m_writes; }

private:
    StationExchange& m_exchange;
    std::optional<StationInfo> m_written;
    bool m_refused = false;
    int m_writes = 0;
};

}  // namespace quizora::cln
