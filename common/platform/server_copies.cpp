/*
 * Lets several server copies on one computer coordinate through files in the per-user runtime
 * folder. InstanceNumber reserves the lowest free number by holding one named lock per number.
 * ServerCopies adds this copy's entry to the shared copy list and derives its role from whether
 * that entry stands first. ActiveTestsTable appends and removes this copy's run entries in a
 * second shared text, while readAll goes through m_reader rather than the locked SharedText calls.
 * Closing takes two steps: closeRequested decides whether to wait, then tick is polled until the
 * copy is sole or out of the list.
 */
#include "server_copies.h"

#include <unistd.h>

#include <utility>

#include "cp1251.h"
#include "file_util.h"
#include "runtime_dir.h"

namespace quizora::platform {

namespace {

// Relies on `dir` ending in "/", which every caller's withSlash ensures: "/tmp/quizora-1000/" and
// "X" give "/tmp/quizora-1000/X.lock".
std::string lockPath(const std::string& dir, std::string_view name) {
    return dir + std::string(name) + std::string(kLockFileSuffix);
}

// Only the file name, because SharedText joins it with its own folder.
std::string lockFileName(std::string_view name) {
    return std::string(name) + std::string(kLockFileSuffix);
}

// Opens a shared text, showing the error of its kind on failure.
bool openShared(const SharedText& text, Messages& messages, std::string_view cannotCreate,
                std::string_view cannotOpen) {
    // Each OpenResult value has a case; a failure shows its message and falls through to false.
    switch (text.open()) {
        case SharedText::OpenResult::Ok:
            return true;
        case SharedText::OpenResult::CannotCreate:
            messages.error(std::string(cannotCreate));
            break;
        case SharedText::OpenResult::CannotOpen:
            messages.error(std::string(cannotOpen));
            break;
    }
    return false;
}

}  // namespace

std::string_view roleName(Role role) {
    switch (role) {
        case Role::Sole:
            return "sole";
        case Role::First:
            return "first";
        case Role::Other:
            return "other";
        case Role::Undecided:
            return "undecided";
    }
    // Reached only for a value outside the enumerators.
    return "undecided";
}

InstanceNumber::InstanceNumber(std::string runtimeDir) : m_dir(withSlash(runtimeDir)) {}

bool InstanceNumber::take(Messages& messages) {
    // Dropping any held number first means a repeated take searches afresh from 0.
    release();
    std::string error;
    if (!prepareRuntimeDir(m_dir, &error)) {
        messages.error(error);
        return false;
    }
    // Numbers are tried upward, so the lowest free one wins: with 0 and 2 held by other copies,
    // this copy gets 1.
    for (int k = 0; k < kMaxInstances; ++k) {
        NamedLock lock(lockPath(m_dir, std::string(kServerLockName) + "." + std::to_string(k)));
        const LockResult r = lock.tryLock();
        switch (r) {
            case LockResult::Acquired:
                // The NamedLock is moved into m_lock; keeping it locked is what reserves the
                // number.
                m_lock.emplace(std::move(lock));
                m_value = k;
                return true;
            case LockResult::Busy:
                continue;
            case LockResult::CannotCreate:
            case LockResult::Failed:
                // Any error other than Busy ends the search instead of trying the next number.
                messages.error(lockErrorMessage(lock, r));
                return false;
        }
    }
    // Every number from 0 to kMaxInstances - 1 is busy; the error is shown as a CannotCreate of
    // the lock for number kMaxInstances, which is never tried.
    NamedLock beyond(
        lockPath(m_dir, std::string(kServerLockName) + "." + std::to_string(kMaxInstances)));
    messages.error(lockErrorMessage(beyond, LockResult::CannotCreate));
    return false;
}

void InstanceNumber::release() {
    // Destroying the NamedLock drops the lock, so other copies may take the number.
    m_lock.reset();
    m_value = -1;
}

// m_reader is built from m_text's path and capacity, which works because m_text is declared, and
// so constructed, before it.
ActiveTestsTable::ActiveTestsTable(std::string runtimeDir, Messages& messages)
    : m_text(withSlash(runtimeDir), std::string(kActiveTestsName),
             lockFileName(kActiveTestsLockName), kActiveTestsBlock),
      m_reader(m_text.filePath(), m_text.capacity()),
      m_messages(messages) {}

bool ActiveTestsTable::open() {
    // m_open gates add, removeOwn and readAll, which give Failed, false or empty until this
    // succeeds.
    m_open =
        openShared(m_text, m_messages,
                   "Не удалось создать файл в памяти для хранения списка активных тестов!"_cp,
                   "Не удалось подключить файл в памяти для хранения списка активных тестов!"_cp);
    return m_open;
}

ActiveTestsTable::AddResult ActiveTestsTable::add(std::string_view entry) {
    if (!m_open) return AddResult::Failed;
    switch (m_text.append(entry)) {
        case SharedText::Status::Ok:
            // Only the last added entry is remembered, so removeOwn can remove just that one; an
            // earlier run's entry stays until this process ends.
            m_lastEntry = std::string(entry);
            return AddResult::Added;
        case SharedText::Status::TimedOut:
            return AddResult::TimedOut;
        case SharedText::Status::TooLong:
            m_messages.error(
                std::string("Список активных тестов переполнен: тест не будет виден станциям, "
                            "подключённым по TCP."_cp));
            return AddResult::TooLong;
        // NotFound and Failed.
        default:
            return AddResult::Failed;
    }
}

bool ActiveTestsTable::removeOwn() {
    // m_lastEntry is not cleared on success, so a second call finds nothing and gives false.
    if (!m_open || m_lastEntry.empty()) return false;
    return m_text.removeOwn(m_lastEntry) == SharedText::Status::Ok;
}

std::string ActiveTestsTable::readAll() const {
    return m_open ? m_reader.text() : std::string();
}

// Example own entry: instance 3 in process 4242 gives "3-0-4242|".
ServerCopies::ServerCopies(std::string runtimeDir, int instanceNumber, Messages& messages)
    : m_dir(withSlash(runtimeDir)),
      m_messages(messages),
      m_list(m_dir, std::string(kCopyListName), lockFileName(kCopyListLockName), kCopyListBlock),
      m_table(m_dir, messages),
      m_ownEntry(std::to_string(instanceNumber) + "-0-" + std::to_string(::getpid()) + "|") {}

ServerCopies::~ServerCopies() {
    // A normal end removes the entry at once; after a crash it is dropped as a dead process's
    // entry.
    leave();
}

bool ServerCopies::join() {
    if (m_joined) return true;
    std::string error;
    if (!prepareRuntimeDir(m_dir, &error)) {
        m_messages.error(error);
        return false;
    }
    if (!openShared(m_list, m_messages,
                    "Не удалось создать файл в памяти для обмена данными между серверными "
                    "программами!"_cp,
                    "Не удалось подключить файл в памяти для обмена данными между серверными "
                    "программами!"_cp))
        return false;
    // A write failure also lands in default, leaving the copy out of the list without a message.
    switch (m_list.append(m_ownEntry)) {
        case SharedText::Status::Ok:
            m_joined = true;
            break;
        case SharedText::Status::TooLong:
            m_messages.error(std::string("Список запущенных копий сервера переполнен."_cp));
            break;
        default:
            break;  // time-out: this copy stays out of the list
    }
    // The table is opened even when the list append failed, so join can return true after a "list
    // full" error.
    return m_table.open();
}

void ServerCopies::leave() {
    if (!m_joined) return;
    // On a time-out the entry stays until this process has ended.
    m_list.removeOwn(m_ownEntry);
    m_joined = false;
}

// Reading under the list's lock also drops and rewrites away dead copies' entries. Both text and
// owner must match the first entry: [own, B] gives First, [own] Sole, [B, own] Other.
Role ServerCopies::role() const {
    std::vector<SharedEntry> entries;
    if (m_list.readEntries(entries) != SharedText::Status::Ok) return Role::Undecided;
    if (entries.empty() || entries.front().text != m_ownEntry ||
        entries.front().owner != currentProcess())
        return Role::Other;
    return entries.size() == 1 ? Role::Sole : Role::First;
}

std::string ServerCopies::copyList() const {
    std::string text;
    // The status is ignored; read cleared the text first, so a time-out yields "".
    m_list.read(text);
    return text;
}

ServerCopies::CloseDecision ServerCopies::closeRequested(bool windowVisible) {
    // Only a visible First copy waits; Sole, Other, Undecided or a hidden window close at once.
    // Each call resets m_waiting.
    m_waiting = windowVisible && role() == Role::First;
    return m_waiting ? CloseDecision::HideAndWait : CloseDecision::CloseNow;
}

bool ServerCopies::tick() {
    if (!m_waiting) return false;
    // "Other" means this copy fell out of the list (a damaged list): nobody
    // relies on it any more, and waiting would never end.
    Role r = role();
    // First or Undecided keeps waiting; an Undecided time-out is simply retried on the next tick.
    if (r != Role::Sole && r != Role::Other) return false;
    m_waiting = false;
    return true;
}

}  // namespace quizora::platform
