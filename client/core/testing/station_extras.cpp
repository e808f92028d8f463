/*
 * Connects a TestRun to the station exchange. applyExtraTime passes this station's granted total
 * to the run. StationInfoWriter turns the run's counters into an info record, sends it only when
 * it differs from the last one written, and stops for good once the server refuses it.
 */
#include "testing/station_extras.h"

#include "exchange/station_exchange.h"
#include "exchange_names.h"
#include "testing/test_run.h"

namespace quizora::cln {

void applyExtraTime(TestRun& run, StationExchange& exchange) {
    const TestSetup& setup = run.setup();
    auto grants = exchange.extraTime(setup.session);
    // Grants read under another session code belong to another run and are dropped.
    if (!grants || grants->code != setup.code) return;
    run.grantExtraMinutes(grants->totalFor(exchange.prefix()));
}

StationInfo stationInfoOf(const TestRun& run) {
    StationInfo info;
    info.leaves = run.leaveCount();
    info.awaySeconds = run.awaySeconds();
    info.extraMinutes = run.extraMinutes();
    info.resumes = run.resumeCount();
    return info;
}

void StationInfoWriter::afterRecords(const TestRun& run) {
    if (m_refused) return;
    const StationInfo info = stationInfoOf(run);
    // Nothing to report leaves no file behind.
    if (info.empty() && !m_written) return;
    if (m_written && *m_written == info) return;
    const TestSetup& setup = run.setup();
    const std::string name = stationFileName(m_exchange.prefix(), kInfoKind, setup.session);
    switch (m_exchange.sendInfo(name, stationInfoLines(info), setup.code)) {
        case InfoSent::Written:
            m_written = info;
            ++m_writes;
            break;
        case InfoSent::Refused:
            m_refused = true;
            break;
        // m_written stays as it was, so the next call sends the same info again.
        case InfoSent::Failed:
            break;
    }
}

}  // namespace quizora::cln
