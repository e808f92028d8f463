/*
 * readInPieces reads a whole file in 4 MiB pieces, reporting the share read and stopping when a
 * cancel flag turns true. ArchiveLoader runs it on a std::thread, builds the ArchiveFile, and
 * posts progress and the result back to the loader's thread as queued calls. Each start gets a
 * fresh cancel flag, so deliveries from a load the loader no longer wants are dropped. waitIdle
 * spins a local event loop until the result arrives. TLoadForm shows the bar and a busy animation,
 * with a wait cursor while it is visible.
 */
#include "archive_form_loader.h"

#include <sys/stat.h>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "busy_indicator.h"
#include "disk_path.h"
#include "dpi_scale.h"

namespace quizora::srv {

namespace {

// 4 MiB per read.
constexpr std::size_t kPiece = 4u << 20;
// Reading is most of the work; indexing the rest.
constexpr int kReadShare = 80;

}  // namespace

std::optional<std::string> readInPieces(const std::string& path, std::size_t limit,
                                        const std::function<void(double)>& progress,
                                        const std::atomic<bool>* cancelled) {
    const std::string disk = diskPath(path);
    struct stat st {};
    // Only regular files are read, and the size limit is checked before opening.
    if (::stat(disk.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size > limit) return std::nullopt;
    std::FILE* f = std::fopen(disk.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string data;
    data.reserve(size);
    std::string piece(kPiece, '\0');
    bool ok = true;
    for (;;) {
        if (cancelled && cancelled->load()) {
            ok = false;
            break;
        }
        const std::size_t n = std::fread(piece.data(), 1, piece.size(), f);
        data.append(piece.data(), n);
        // The file can grow after stat, so the limit is checked again against the bytes actually
        // read.
        if (data.size() > limit) {
            ok = false;
            break;
        }
        // An empty file skips progress, which avoids a division by zero. For example, 4 MiB of a
        // 10 MiB file gives 0.4, shown as 32 per cent.
        if (progress && size > 0) progress(std::min(1.0, static_cast<double>(data.size()) / size));
        // A short read means either end of file or an error; ferror tells them apart.
        if (n < piece.size()) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    if (!ok) return std::nullopt;
    return data;
}

ArchiveLoader::ArchiveLoader(QObject* parent) : QObject(parent) {}

ArchiveLoader::~ArchiveLoader() {
    // Setting the flag makes deliveries already queued do nothing once they run.
    if (m_cancel) m_cancel->store(true);
    if (m_thread.joinable()) m_thread.join();
}

bool ArchiveLoader::start(const std::string& path, std::function<void(LoadedArchive)> done) {
    // One load at a time; a finished earlier thread is joined before m_thread is reused.
    if (m_busy) return false;
    if (m_thread.joinable()) m_thread.join();
    m_busy = true;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    auto cancel = m_cancel;
    QPointer<ArchiveLoader> self(this);
    emit progress(0);
    m_thread = std::thread([this, self, cancel, path, done = std::move(done)]() mutable {
        int shown = -1;
        // Repeated percentages are not posted, so the event queue only gets real changes.
        auto tell = [&](int percent) {
            if (percent == shown) return;
            shown = percent;
            QMetaObject::invokeMethod(
                this,
                [self, cancel, percent] {
                    if (self && !cancel->load()) emit self->progress(percent);
                },
                Qt::QueuedConnection);
        };
        auto result = std::make_shared<LoadedArchive>();
        result->path = path;
        auto text = readInPieces(
            path, kMaxArchiveBytes,
            [&](double share) { tell(static_cast<int>(share * kReadShare)); }, cancel.get());
        // On a failed or cancelled read, file stays empty and done still receives the path.
        if (text && !cancel->load()) {
            result->file = ArchiveFile::fromText(std::move(*text));
            for (const ArchiveViewLine& l : result->file->view())
                result->longestViewLine =
                    std::max(result->longestViewLine, static_cast<int>(l.text.size()));
            tell(100);
        }
        // The destructor joins this thread, so `this` lives while it runs;
        // what is delivered checks that the loader is still wanted.
        QMetaObject::invokeMethod(
            this,
            [self, cancel, result, done = std::move(done)]() mutable {
                if (!self || cancel->load()) return;
                // Busy is cleared before done runs, so done may start the next load.
                self->m_busy = false;
                done(std::move(*result));
                emit self->finished();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void ArchiveLoader::waitIdle() {
    if (!m_busy) return;
    QEventLoop loop;
    connect(this, &ArchiveLoader::finished, &loop, &QEventLoop::quit);
    while (m_busy) loop.exec();
}

TLoadForm::TLoadForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("LoadForm"));
    setWindowTitle(QStringLiteral("Загрузка"));
    setModal(false);
    auto* text = new QLabel(
        QStringLiteral("Загружается архивный файл с результатами тестов. Подождите пожалуйста..."),
        this);
    text->setObjectName(QStringLiteral("LoadLabel"));
    text->setWordWrap(true);
    m_busy = new BusyIndicator(this);
    m_busy->setObjectName(QStringLiteral("LoadAnimation"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("LoadProgress"));
    m_bar->setRange(0, 100);
    auto* top = new QHBoxLayout;
    top->addWidget(m_busy);
    top->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_bar);
    setFixedWidth(dpiScaled(360));
}

void TLoadForm::setPercent(int percent) {
    m_bar->setValue(std::clamp(percent, 0, 100));
}

void TLoadForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_busy->start();
    // Each override set here is undone by the restore in hideEvent, so shows and hides must pair.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void TLoadForm::hideEvent(QHideEvent* event) {
    m_busy->stop();
    QGuiApplication::restoreOverrideCursor();
    QDialog::hideEvent(event);
}

}  // namespace quizora::srv
