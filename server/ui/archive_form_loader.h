#pragma once
// Loading a results archive off the window thread: the file is read in
// pieces and indexed on a thread of its own while the small always-on-top
// window "Загрузка" shows the progress; the archive window stays drawn and
// movable meanwhile. A school's database of years loads in about a second.

#include <QDialog>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "archive/archive.h"

class QLabel;
class QProgressBar;

namespace quizora {
class BusyIndicator;
}

namespace quizora::srv {

// What a load gives back: the file, or nothing when it could not be read,
// and the longest line of its view (the text view's scroll range).
struct LoadedArchive {
    std::string path;
    std::optional<ArchiveFile> file;
    int longestViewLine = 0;
};

// Reads a file of at most `limit` bytes in pieces, telling the share read
// (0..1) after each; nothing when it cannot be read, is larger or
// `cancelled` turns true.
std::optional<std::string> readInPieces(const std::string& path, std::size_t limit,
                                        const std::function<void(double)>& progress,
                                        const std::atomic<bool>* cancelled = nullptr);

class ArchiveLoader : public QObject {
    Q_OBJECT
public:
    explicit ArchiveLoader(QObject* parent = nullptr);
    ~ArchiveLoader() override;

    bool busy() const { return m_busy; }
    // Starts reading `path`; `done` runs on the window thread when it is
    // read (or not). False while a load runs.
    bool start(const std::string& path, std::function<void(LoadedArchive)> done);
    // Runs the window's events until the load in flight has finished.
    void waitIdle();

signals:
    // Per cent read and indexed, on the window thread.
    void progress(int percent);
    void finished();

private:
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    bool m_busy = false;
};

// "Загрузка": stays above the windows while an archive loads.
class TLoadForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoadForm(QWidget* parent = nullptr);

    void setPercent(int percent);
    QProgressBar* bar() const { return m_bar; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    BusyIndicator* m_busy;
    QProgressBar* m_bar;
};

}  // namespace quizora::srv
