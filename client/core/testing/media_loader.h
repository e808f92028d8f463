#pragma once
// The test screen's loader: the picture and the sound of the question shown
// are fetched on a thread of their own, so that the question text shows at
// once and the window stays alive. The loader thread only fetches, on its own
// copy of the exchange (in TCP mode with connections of its own); the window
// thread takes the results in deliver(), shows them, and asks the pupil there
// whether to wait when the server does not answer.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "exchange/station_exchange.h"
#include "messages.h"
#include "pacer.h"
#include "quest.h"

namespace quizora::cln {

enum class MediaKind { Picture, Sound };

enum class FetchStatus {
    Fetched,
    ServerSilent,  // nothing came: the pupil is asked whether to wait
    Refused,       // a name that cannot be fetched: nothing to wait for
    Stopped,       // the loader stopped meanwhile
};

struct MediaFetch {
    FetchStatus status = FetchStatus::ServerSilent;
    std::optional<Illustration> picture;
    std::string sound;
};

// One fetch as the loader's thread makes it: on a copy of `exchange` with
// connections of its own, waiting by `pacer`; it shows no box. Any thread
// may call it, also while others use `exchange`.
MediaFetch fetchMedia(const StationExchange& exchange, MediaKind kind, const std::string& name,
                      int session, Pacer& pacer);

// What the test window shows of the loader's work.
class MediaView {
public:
    virtual ~MediaView() = default;
    // The picture or RTF illustration came; MagnifyBtn is enabled.
    virtual void showPicture(const Illustration& picture) = 0;
    // No picture, or the pupil stopped waiting: MagnifyBtn disabled and the
    // default picture shown.
    virtual void showDefaultPicture() = 0;
    // The sound came: SoundBtn shows and the sound plays once.
    virtual void playSound(const std::string& bytes) = 0;
    // No sound: SoundBtn hides.
    virtual void hideSound() = 0;
    // Called on a loader thread when a result waits for deliver(): a window
    // may deliver it at once instead of at its next timer tick.
    virtual void resultWaiting() {}
};

class MediaLoader {
public:
    // `exchange`, `messages` and `view` are the window thread's and must
    // outlive the loader.
    MediaLoader(const StationExchange& exchange, Messages& messages, MediaView& view);
    // Stops every fetch and waits for the threads.
    ~MediaLoader();
    MediaLoader(const MediaLoader&) = delete;
    MediaLoader& operator=(const MediaLoader&) = delete;

    // A question is shown: its picture is fetched, then its sound. Fetches
    // for an earlier question are stopped and their results dropped, so a
    // picture never lands on the wrong question.
    void load(const TQuest& quest, int session);

    // Window thread: shows what has come, asks where the server was silent
    // and starts the next fetch.
    void deliver();

    // Nothing is being fetched or waiting to be shown for the question shown.
    bool settled() const;
    // For callers without a window loop: waits until a result waits for
    // deliver(), or `timeout` has passed; true when one waits.
    bool waitForResult(Millis timeout);

    // Stops every fetch; nothing more is shown.
    void stop();

private:
    struct Job;
    struct Result {
        int serial = 0;
        MediaKind kind = MediaKind::Picture;
        MediaFetch fetch;
    };
    enum class Step { Idle, Picture, Sound };

    void fetch(MediaKind kind);
    void startSound();
    void handle(const Result& result);
    void stopJobs();
    void reapJobs(bool all);

    const StationExchange& m_exchange;
    Messages& m_messages;
    MediaView& m_view;

    // Window thread only.
    int m_serial = 0;
    int m_session = 0;
    Step m_step = Step::Idle;
    std::string m_picture;
    std::string m_sound;
    bool m_delivering = false;
    std::vector<std::shared_ptr<Job>> m_jobs;

    // Shared with the loader threads.
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Result> m_results;
};

}  // namespace quizora::cln
