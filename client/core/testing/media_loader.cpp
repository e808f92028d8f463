/*
 * Loads a question's picture and then its sound without holding up the window thread. load()
 * starts a fetch on a Job thread, which runs fetchMedia on its own exchange copy and queues a
 * Result tagged with the current serial. deliver(), on the window thread, takes the queue, drops
 * results whose serial is stale, shows the rest and starts the sound once the picture is settled.
 * Every load() or stop() bumps m_serial, so late results of an earlier question are ignored, and
 * Job::stop() wakes any pause at once.
 */
#include "testing/media_loader.h"

#include <atomic>

#include "cp1251.h"

namespace quizora::cln {

namespace {

std::string silentServerQuestion(MediaKind kind) {
    return std::string(kind == MediaKind::Picture
                           ? "Сервер не отвечает, не удалось загрузить рисунок.\r\n"
                             "Ожидать восстановления связи после сбоя?"_cp
                           : "Сервер не отвечает, не удалось загрузить звук.\r\n"
                             "Ожидать восстановления связи после сбоя?"_cp);
}

}  // namespace

// One fetch on its thread, with real time that stops at once when told.
struct MediaLoader::Job : public Pacer {
    // Steady clock, so waits and retry spans do not jump when the wall clock is changed.
    Millis now() override {
        return std::chrono::duration_cast<Millis>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    void pause(Millis d) override {
        std::unique_lock lock(mutex);
        // Returns early when stop() sets the flag, so a stopped fetch does not sleep out its full
        // wait.
        wake.wait_for(lock, d, [this] { return stopped; });
    }
    bool closing() override {
        std::lock_guard lock(mutex);
        return stopped;
    }
    void stop() {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        // Notified after the lock is released; a pause woken before the flag was set would
        // re-check the predicate and sleep again.
        wake.notify_all();
    }

    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    // Atomic because reapJobs reads it on the window thread without taking the mutex.
    std::atomic<bool> done{false};
    std::thread thread;
};

MediaFetch fetchMedia(const StationExchange& exchange, MediaKind kind, const std::string& name,
                      int session, Pacer& pacer) {
    MediaFetch out;
    // Bad names are refused before any network use, so the pupil is never asked to wait for them.
    if (!isPlainName(name) || (kind == MediaKind::Picture && !isPictureName(name))) {
        out.status = FetchStatus::Refused;
        return out;
    }
    // No box away from the window thread: the outcome goes back to it.
    SilentMessages quiet;
    auto own = exchange.workerCopy(pacer, quiet);
    bool fetched = false;
    if (kind == MediaKind::Picture) {
        out.picture = own->fetchPicture(name, session);
        fetched = out.picture.has_value();
    } else if (auto sound = own->fetchSound(name, session)) {
        out.sound = std::move(*sound);
        fetched = true;
    }
    // A failed fetch counts as Stopped only when the pacer was closed, so a stopped loader does
    // not raise the "server silent" question.
    if (fetched)
        out.status = FetchStatus::Fetched;
    else
        out.status = pacer.closing() ? FetchStatus::Stopped : FetchStatus::ServerSilent;
    return out;
}

MediaLoader::MediaLoader(const StationExchange& exchange, Messages& messages, MediaView& view)
    : m_exchange(exchange), m_messages(messages), m_view(view) {}

MediaLoader::~MediaLoader() {
    stop();
}

void MediaLoader::stop() {
    ++m_serial;
    m_step = Step::Idle;
    stopJobs();
    // Every thread is joined before the queue is cleared, so none can push a result after the
    // clear.
    reapJobs(true);
    std::lock_guard lock(m_mutex);
    m_results.clear();
}

void MediaLoader::stopJobs() {
    for (auto& job : m_jobs) job->stop();
}

void MediaLoader::reapJobs(bool all) {
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (all || (*it)->done) {
            (*it)->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

void MediaLoader::load(const TQuest& quest, int session) {
    // The jobs of the question before are stopped, not waited for.
    stopJobs();
    // Only finished threads are joined here; still-running ones stay in m_jobs and are reaped by a
    // later deliver() or stop().
    reapJobs(false);
    // Raising the serial makes deliver() drop anything the stopped jobs still queue.
    ++m_serial;
    {
        std::lock_guard lock(m_mutex);
        m_results.clear();
    }
    m_session = session;
    m_picture = quest.Picture;
    m_sound = quest.Sound;
    if (m_picture.empty()) {
        m_view.showDefaultPicture();
        startSound();
    } else if (!isPictureName(m_picture)) {
        // Waiting would not help.
        m_messages.error(unknownPictureMessage(m_picture));
        m_view.showDefaultPicture();
        startSound();
    } else {
        fetch(MediaKind::Picture);
    }
}

void MediaLoader::startSound() {
    if (m_sound.empty()) {
        m_step = Step::Idle;
        m_view.hideSound();
        return;
    }
    fetch(MediaKind::Sound);
}

void MediaLoader::fetch(MediaKind kind) {
    m_step = kind == MediaKind::Picture ? Step::Picture : Step::Sound;
    auto job = std::make_shared<Job>();
    const int serial = m_serial;
    const std::string name = kind == MediaKind::Picture ? m_picture : m_sound;
    const int session = m_session;
    // Name, session and serial are copied so a later load() cannot change this fetch; the raw job
    // pointer stays valid because m_jobs holds the shared_ptr until the thread is joined.
    job->thread = std::thread([this, job = job.get(), serial, kind, name, session] {
        Result result{serial, kind, fetchMedia(m_exchange, kind, name, session, *job)};
        {
            std::lock_guard lock(m_mutex);
            m_results.push_back(std::move(result));
        }
        // Set after the push, so a job seen done has always queued its result.
        job->done = true;
        m_arrived.notify_all();
        m_view.resultWaiting();
    });
    m_jobs.push_back(std::move(job));
}

void MediaLoader::deliver() {
    // A question box runs the window's loop, which may call here again.
    if (m_delivering) return;
    m_delivering = true;
    std::vector<Result> results;
    {
        std::lock_guard lock(m_mutex);
        // Handled outside the lock, so loader threads can push while a box waits for the pupil.
        results.swap(m_results);
    }
    for (const auto& r : results)
        if (r.serial == m_serial) handle(r);
    reapJobs(false);
    m_delivering = false;
}

void MediaLoader::handle(const Result& r) {
    const bool picture = r.kind == MediaKind::Picture;
    switch (r.fetch.status) {
        case FetchStatus::Fetched:
            if (picture) {
                m_view.showPicture(*r.fetch.picture);
                startSound();
            } else {
                m_step = Step::Idle;
                m_view.playSound(r.fetch.sound);
            }
            return;
        case FetchStatus::ServerSilent: {
            // Taken before asking: the box runs the window loop, where load() or stop() may raise
            // the serial.
            const int serial = m_serial;
            const bool wait = m_messages.ask(silentServerQuestion(r.kind));
            // The box let the window live; another question may be shown now.
            if (serial != m_serial) return;
            if (wait) {
                fetch(r.kind);
                return;
            }
            break;
        }
        case FetchStatus::Refused:
            break;
        case FetchStatus::Stopped:
            return;
    }
    if (picture) {
        m_view.showDefaultPicture();
        startSound();
    } else {
        m_step = Step::Idle;
        m_view.hideSound();
    }
}

bool MediaLoader::settled() const {
    // m_step stays Picture or Sound while the "wait?" box is open, so the loader is not settled
    // then.
    if (m_step != Step::Idle) return false;
    std::lock_guard lock(m_mutex);
    for (const auto& r : m_results)
        if (r.serial == m_serial) return false;
    return true;
}

bool MediaLoader::waitForResult(Millis timeout) {
    std::unique_lock lock(m_mutex);
    // Any queued result counts, even one that deliver() would drop as stale.
    return m_arrived.wait_for(lock, timeout, [this] { return !m_results.empty(); });
}

}  // namespace quizora::cln
